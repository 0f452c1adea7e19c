#ifndef TOBRIN_APP_STANDARD_STREAMS_H
#define TOBRIN_APP_STANDARD_STREAMS_H

// The three standard descriptors kept taken, so that no file the tool opens
// becomes one of them.

// Opens nullDevice on each of descriptors 0, 1 and 2 that is closed: for
// reading on 0, for writing on 1 and 2. A closed standard output or error
// then takes what is printed and drops it, as a redirection to /dev/null
// would, instead of the first file opened next (an output file would
// receive the buffered progress lines). Descriptors that are open are left
// as they are. Returns false when the device cannot be opened on a closed
// descriptor. To be called first in main, before anything opens a file.
bool takeClosedStandardDescriptors(const char* nullDevice = "/dev/null");

#endif
