#include "app/naming.h"

#include <stdio.h>

static const char* const ID_EXTENSION = "ids";
static const char* const TREE_EXTENSION = "tree";

char* makeIdFileName(const char* cutPath) {
    int length = snprintf(NULL, 0, "%s.%s", cutPath, ID_EXTENSION);
    char* name = new char[length + 1];
    snprintf(name, (size_t)length + 1, "%s.%s", cutPath, ID_EXTENSION);
    return name;
}

char* makeOutputName(const char* baseName, int members, int kMin, int kMax) {
    int length = snprintf(NULL, 0, "%s.%d.k%d_%d.%s", baseName, members, kMin, kMax,
                          TREE_EXTENSION);
    char* name = new char[length + 1];
    snprintf(name, (size_t)length + 1, "%s.%d.k%d_%d.%s", baseName, members, kMin, kMax,
             TREE_EXTENSION);
    return name;
}
