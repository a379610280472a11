#pragma once
// The movie built-ins: one movie for all scripts at a time, made frame by frame from images or
// from the windows that show them. InstallMovieBuiltins binds them at start-up; a movie still
// open when the program ends is finished then.

namespace qrvs::script_ui {

void InstallMovieBuiltins();

}  // namespace qrvs::script_ui
