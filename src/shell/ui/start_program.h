// The program entry: prepares the process-wide state, shows the sign-in
// window and runs the message loop until the last window closes.
#pragma once

int startProgram(int argc, char** argv);
