/*
 * Hands out three keys compiled in from the build settings, where a missing setting stops the
 * build; each string is made on the first call and then kept, so callers may hold the reference.
 */
#include "data/Passwords.h"

#ifndef QZ_MAIN_CONTAINER_PASSWORD
#error "QZ_MAIN_CONTAINER_PASSWORD comes from the build settings"
#endif
#ifndef QZ_SAVEGAME_PASSWORD
#error "QZ_SAVEGAME_PASSWORD comes from the build settings"
#endif
#ifndef QZ_VIDEO_KEY
#error "QZ_VIDEO_KEY comes from the build settings"
#endif

const std::string& GetMainContainerPassword()
{
    static const std::string password = QZ_MAIN_CONTAINER_PASSWORD;
    return password;
}

const std::string& GetSavegamePassword()
{
    static const std::string password = QZ_SAVEGAME_PASSWORD;
    return password;
}

const std::string& GetVideoKey()
{
    static const std::string key = QZ_VIDEO_KEY;
    return key;
}
