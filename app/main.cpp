// main — the player's entry point; the process's whole life is PlayerMain (app/player_main.h).
#include "app/player_main.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
