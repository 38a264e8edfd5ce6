// The command line of tarvik-cli: reads and checks the arguments, then runs
// the command. Bad arguments give one clear line and the usage on stderr and
// the exit status 2.
#pragma once

int RunCli(int argc, char** argv);
