// Program entry of the player. Start-up, the main loop and shutdown grow here.

#include <cstdio>

#include "platform/Log.h"

int main(int argc, char** argv)
{
    LogMessage("qzplayer starting with %d argument(s)", argc - 1);
    return 0;
}
