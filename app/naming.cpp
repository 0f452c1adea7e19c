/*
 * Builds the identifier file name and the tree file name of one input from its cut path, each
 * returned as a new[] array that the caller frees with delete[].
 */
#include "app/naming.h"

#include <cstring>
#include <string>

namespace {

const char* const kIdExtension = "ids";
const char* const kTreeExtension = "tree";

// A new[] copy of text, as the callers receive the names.
char* newCopy(const std::string& text) {
    char* copy = new char[text.size() + 1];
    // Copies size()+1 bytes so that the terminating NUL of c_str() comes along.
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

char* makeIdFileName(const char* cutPath) {
    // A cut path "data/net" gives "data/net.ids".
    return newCopy(std::string(cutPath) + "." + kIdExtension);
}

char* makeOutputName(const char* baseName, int members, int kMin, int kMax) {
    return newCopy(std::string(baseName) + "." + std::to_string(members) + ".k" +
                   std::to_string(kMin) + "_" + std::to_string(kMax) + "." + kTreeExtension);
}
