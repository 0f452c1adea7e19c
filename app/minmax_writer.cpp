#include "app/minmax_writer.h"

#include <cmath>
#include <cstdio>

#include "app/fixed3.h"

namespace {

// Size of the line buffer; longer lines go to the file in chunks.
constexpr size_t kChunkBytes = size_t{1} << 16;
// Room for a "merge\tX<int>\tX<int>\tX<int>\t" prefix and its NUL.
constexpr size_t kPrefixBytes = 64;

}  // namespace

MinMaxWriter::MinMaxWriter(char** ids, int numObjects, double** vectors, OutputFile* output,
                           int maxLeaves)
    : MinMaxClusterer(),
      ids(ids),
      numObjects(numObjects),
      vectors(vectors),
      output(output),
      file(nullptr),
      maxLeaves(maxLeaves),
      nextNode(0),
      pending(kChunkBytes),
      pendingLength(0),
      sawNonFinite(false) {}

MinMaxWriter::~MinMaxWriter() = default;

void MinMaxWriter::findClusters(Matrix* W, int minClusters) {
    file = output->stream();
    if (file == nullptr) {
        printf("Cannot open output file: '%s'\n", output->name());
        return;
    }

    fputs("objects\t", file);
    for (int k = 0; k < numObjects; k++) {
        if (k > 0) fputc(',', file);
        fputs(ids[k], file);
    }
    fputc('\n', file);

    MinMaxClusterer::findClusters(W, minClusters);

    // The file takes its final name only when every byte reached it and
    // every number in it is finite; a tree holding NaN or an infinity is
    // never put in place of an older one.
    file = nullptr;
    if (sawNonFinite) {
        output->discard();
    } else if (output->finish()) {
        printf("Wrote soft hierarchy to file %s\n", output->name());
    } else {
        printf("Cannot write output file: '%s'\n", output->name());
    }

    std::vector<int>().swap(nodeOf);
    std::vector<double>().swap(membership);
}

void MinMaxWriter::computeMembership(int c, double* out) const {
    for (int k = 0; k < numObjects; k++) out[k] = 0.0;
    // Items in ascending order, so every object's sum runs over the
    // cluster's items in ascending item number.
    for (int j = 0; j < n; j++) {
        if (label[j] != c) continue;
        const double* v = vectors[j];
        for (int k = 0; k < numObjects; k++) out[k] += v[k];
    }
    double count = static_cast<double>(size[c]);
    for (int k = 0; k < numObjects; k++) out[k] = out[k] / count;
}

char* MinMaxWriter::room(size_t bytes) {
    if (pendingLength + bytes > pending.size()) writePending();
    return pending.data() + pendingLength;
}

void MinMaxWriter::appendChar(char c) {
    *room(1) = c;
    pendingLength++;
}

void MinMaxWriter::appendNumber(double x) {
    if (!std::isfinite(x)) sawNonFinite = true;
    pendingLength += static_cast<size_t>(formatFixed3(x, room(kFixed3BufferSize)));
}

void MinMaxWriter::writePending() {
    // A failed write shows in the stream's error flag, checked at the end.
    fwrite(pending.data(), 1, pendingLength, file);
    pendingLength = 0;
}

void MinMaxWriter::writeClusterFields(int c, const double* membership) {
    double count = static_cast<double>(size[c]);
    appendNumber(selfSim[c] / (count * count));
    appendChar('\t');
    appendNumber(count / static_cast<double>(n));
    appendChar('\t');
    // With no objects the membership stays empty.
    for (int k = 0; k < numObjects; k++) {
        if (k > 0) appendChar(',');
        appendNumber(membership[k]);
    }
    appendChar('\n');
    writePending();
}

void MinMaxWriter::merge(Matrix* W, int a, int b, double score) {
    int leaves = n < maxLeaves ? n : maxLeaves;

    if (numClusters == leaves) {
        nextNode = leaves - 1;
        nodeOf.resize(n);
        membership.resize(numObjects);
        for (int r = 0; r < leaves; r++) {
            int c = active[r];
            computeMembership(c, membership.data());
            nodeOf[c] = leaves + r;
            char* prefix = room(kPrefixBytes);
            pendingLength +=
                static_cast<size_t>(snprintf(prefix, kPrefixBytes, "leaf\tX%d\t", leaves + r));
            writeClusterFields(c, membership.data());
        }
    }

    MinMaxClusterer::merge(W, a, b, score);

    // Merges before the leaf block leave no trace in the file.
    if (numClusters >= maxLeaves || nodeOf.empty()) return;

    computeMembership(a, membership.data());
    char* prefix = room(kPrefixBytes);
    pendingLength += static_cast<size_t>(
        snprintf(prefix, kPrefixBytes, "merge\tX%d\tX%d\tX%d\t", nextNode, nodeOf[a], nodeOf[b]));
    writeClusterFields(a, membership.data());

    nodeOf[a] = nextNode;
    nextNode = nextNode - 1;

    if (numClusters % 25 == 0) fflush(file);
}
