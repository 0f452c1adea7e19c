#ifndef TOBRIN_APP_NAMING_H
#define TOBRIN_APP_NAMING_H

// Names of the files that belong to one input. Both results are new char
// arrays (new[]) sized to their text, owned by the caller.

// The identifier file beside an input: the input path without the extension
// of its file name (removeExtension), then ".ids".
char* makeIdFileName(const char* cutPath);

// The soft-hierarchy file in the current directory: the base name (the cut
// path without its directory part), the member count, kmin and kmax, then
// ".tree", as in net.100.k5_10.tree.
char* makeOutputName(const char* baseName, int members, int kMin, int kMax);

#endif
