# Refuses libraries an executable must not link: CLOSURE is the comma-separated list of every
# library the executable links, directly or through others (qrvs_linked_closure at configure
# time), FORBIDDEN the comma-separated names it may not hold, TARGET the executable's name.
# Run by ctest: cmake -D TARGET=<name> -D CLOSURE=<a,b,...> -D FORBIDDEN=<x,y,...> -P QrvsCheckLinkClosure.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" closure "${CLOSURE}")
string(REPLACE "," ";" forbidden "${FORBIDDEN}")
set(found "")
foreach(lib IN LISTS forbidden)
  if(lib IN_LIST closure)
    list(APPEND found ${lib})
  endif()
endforeach()
if(found)
  list(JOIN found ", " names)
  message(FATAL_ERROR "${TARGET} links ${names} (its libraries: ${CLOSURE})")
endif()
list(LENGTH closure count)
message(STATUS "${TARGET} links ${count} libraries, none of ${FORBIDDEN}")
