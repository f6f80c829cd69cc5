// Program entry: hands the command line to the start-up code.
#include "game/program.h"
#include "shell/startup.h"

int main(int argc, char **argv) { return run_game(argc, argv); }
