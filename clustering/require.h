#ifndef TOBRIN_CLUSTERING_REQUIRE_H
#define TOBRIN_CLUSTERING_REQUIRE_H

// Refusal of requests that no computation can satisfy (a start with no
// clusters, a random start with fewer objects than clusters, ...). The check
// runs in every build type: when the condition is false the formatted message
// goes to standard error, followed by a newline, and the process aborts.
void requireThat(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

#endif
