/*
 * Keeps the variable's earlier value from construction to destruction and then puts it back, so
 * objects for the same name must end in reverse order.
 */
#pragma once
// Sets or removes an environment variable for the lifetime of this object.

#include <cstdlib>
#include <optional>
#include <string>

class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value) : m_Name(name)
    {
        // Copied before the change, since setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name))
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TScopedEnv()
    {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};
