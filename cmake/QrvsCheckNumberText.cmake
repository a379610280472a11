# Checks that model code writes and reads floating-point numbers in text only through the helpers
# that do it in the C locale (platform/FormatText.h, platform/NumberText.h), whatever locale the
# process is in: no strtof, strtod, atof, sscanf, stof or stod, and no snprintf, vsnprintf or
# fprintf whose format on the same line holds a floating conversion (%f, %.2e, %g …). Window code
# (ui/ folders and the window subsystems) runs after the application object has put the C
# locale's numbers back, so it is not checked.
# Run by ctest: cmake -D SOURCE_DIR=<tree> -P QrvsCheckNumberText.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(errors "")
foreach(source IN LISTS sources)
  if(source MATCHES "^(build|tools|resources|cmake|tests|bench|fuzz|platform|quorvalisx|prismolithx|imagewindow|graph|glview)/"
     OR source MATCHES "(^|/)ui/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*//")
      continue()
    endif()
    if(line MATCHES "(^|[^A-Za-z0-9_:]|std::)(strtof|strtod|strtold|atof|sscanf|vsscanf|stof|stod)\\("
       OR line MATCHES "(^|[^A-Za-z0-9_:]|std::)(snprintf|vsnprintf|fprintf|printf)\\([^;]*%[-+ #0-9.*]*[lL]?[fFeEgGaA]")
      string(APPEND errors "\n  ${source}:${number}: ${line}")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Numbers in text through the C library's locale-bound functions (use platform/NumberText.h):${errors}")
endif()
