/*
 * Derives a signal name by plain text steps, cutting the folder before the extension, so that a
 * dot in a folder's name is not taken for one.
 */
#include "signal/SignalNames.h"

#include "signal/DataManager.h"

std::string SignalNameForFile(const std::string& path, const TDataManager& registry) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot starts no extension: ".wav" is not cut and becomes "_wav".
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (char& c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_')
            c = '_';
    }
    if (name.empty())
        name = "data";
    return registry.FindSignal(name) == nullptr ? name : registry.MakeUniqueName(name);
}
