// Three-way partitioning quicksort of an int range, in place.

#include "matrix/util.h"

namespace {

void swapAt(int* x, int p, int q) {
    int t = x[p];
    x[p] = x[q];
    x[q] = t;
}

// Exchanges x[p + t] with x[q + t] for t = 0 to count - 1.
void swapRuns(int* x, int p, int q, int count) {
    for (int t = 0; t < count; t++) {
        swapAt(x, p + t, q + t);
    }
}

// Position of the median of x[p], x[q] and x[r].
int medianOf3(const int* x, int p, int q, int r) {
    if (x[p] < x[q]) {
        return x[q] < x[r] ? q : (x[p] < x[r] ? r : p);
    }
    return x[q] > x[r] ? q : (x[p] > x[r] ? r : p);
}

int smaller(int a, int b) {
    return a < b ? a : b;
}

}  // namespace

void sort(int* x, int from, int to) {
    sort1(x, from, to - from);
}

void sort1(int* x, int off, int len) {
    for (;;) {
        // Short ranges: insertion sort.
        if (len < 7) {
            for (int i = off; i < off + len; i++) {
                for (int j = i; j > off && x[j - 1] > x[j]; j--) {
                    swapAt(x, j - 1, j);
                }
            }
            return;
        }

        // Partition value: the middle element, the median of three, or for
        // long ranges the pseudo-median of nine.
        int m = off + len / 2;
        if (len > 7) {
            int l = off;
            int n = off + len - 1;
            if (len > 40) {
                int s = len / 8;
                l = medianOf3(x, l, l + s, l + 2 * s);
                m = medianOf3(x, m - s, m, m + s);
                n = medianOf3(x, n - 2 * s, n - s, n);
            }
            m = medianOf3(x, l, m, n);
        }
        int v = x[m];

        // Partition, gathering the elements equal to v at both ends.
        int a = off;
        int b = a;
        int c = off + len - 1;
        int d = c;
        for (;;) {
            while (b <= c && x[b] <= v) {
                if (x[b] == v) {
                    swapAt(x, a, b);
                    a++;
                }
                b++;
            }
            while (c >= b && x[c] >= v) {
                if (x[c] == v) {
                    swapAt(x, c, d);
                    d--;
                }
                c--;
            }
            if (b > c) {
                break;
            }
            swapAt(x, b, c);
            b++;
            c--;
        }

        // Move the equal elements from both ends into the middle.
        int e = off + len;
        int s = smaller(a - off, b - a);
        swapRuns(x, off, b - s, s);
        s = smaller(d - c, e - d - 1);
        swapRuns(x, b, e - s, s);

        // The lower part by a nested call, the upper part by the loop.
        if (b - a > 1) {
            sort1(x, off, b - a);
        }
        if (d - c > 1) {
            int upper = d - c;
            off = e - upper;
            len = upper;
            continue;
        }
        return;
    }
}
