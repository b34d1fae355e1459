#pragma once
// Putting the user's terminal back on every way out of full-screen mode that does
// not pass through Terminal::leave: a signal that ends the program, std::terminate,
// exit() without unwinding. And the window-size signal, which only wakes the wait
// for a key so that the screen is fitted to the new size.
//
// The handlers cannot reach the Terminal object, so what they need is kept here,
// given to them while full-screen mode is entered.
#include <string_view>

namespace zv {

// Keeps the terminal modes of standard input and output as the shell left them.
void keepShellModes();
// Puts the kept modes back; `when` is TCSANOW or TCSADRAIN.
void restoreShellModes(int when);
// The bytes that end full-screen mode, written by a handler before the modes go back.
void setFullScreenEndBytes(std::string_view bytes);

// Whether full-screen mode is on, as the handlers see it: only then do they put the
// terminal back.
bool fullScreenMarked();
void markFullScreen(bool on);

// Installs the handlers in front of what was there (a signal the parent ignores
// stays ignored); an ending signal puts the terminal back and then goes on to the
// handler that was there before, or to its default action.
void catchTerminalSignals();
// Puts back what was there before, for each handler that is still ours: a handler
// installed after ours (the lock files') hands the signal on to ours, so ours stays
// behind it, and only puts the terminal back while full-screen mode is on.
void releaseTerminalSignals();

// The read end of a pipe that gets a byte on every window-size signal (-1: none),
// for waking a wait that is blocked in poll().
int resizeWakeDescriptor();
// Whether the window has changed its size since the notice was last taken.
bool windowResized();
// Takes the notice: the flag and the pipe's bytes.
void takeResizeNotice();

}  // namespace zv
