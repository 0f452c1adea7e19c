#ifndef TOBRIN_MATRIX_MATRIX_H
#define TOBRIN_MATRIX_MATRIX_H

// The matrix family and the whole-matrix functions.
//
// Matrix sizes and positions are ints (0-based row i, column j); values are
// doubles. A position formed as a product of two sizes is computed in 64-bit
// arithmetic so that large dense and packed matrices index correctly.

#include <cstddef>

class DenseMatrix;

// Abstract base of every matrix. The virtual operations are declared in a
// fixed order that every derived class keeps.
class Matrix {
public:
    int rows;
    int cols;

    virtual ~Matrix();
    virtual double get(int i, int j) const = 0;
    virtual void set(int i, int j, double x) = 0;
    // Generic: set(i, j, get(i, j) + x).
    virtual void add(int i, int j, double x);
    // Every stored cell becomes x.
    virtual void fill(double x) = 0;
    // x is added to every stored cell.
    virtual void add(double x) = 0;
    // Every stored cell is multiplied by x.
    virtual void scale(double x) = 0;
    // Generic copy through get and set, at this matrix's positions.
    virtual void assign(Matrix* other);
    // Generic product C := this * B through fill, get and add.
    virtual void mult(Matrix* B, Matrix* C);

    // Number of elements (read through get) that compare unequal to 0.0.
    int nonzeros() const;
    // Writes the matrix to standard output, "%.4f " per value, one line per row.
    void print() const;

protected:
    Matrix(int rows, int cols);
};

// General rows x cols matrix, column-major: element (i, j) at i + j * rows.
class DenseMatrix : public Matrix {
public:
    double* data;

    DenseMatrix(int rows, int cols);
    ~DenseMatrix() override;

    double get(int i, int j) const override {
        return data[static_cast<std::size_t>(i) +
                    static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)];
    }
    void set(int i, int j, double x) override {
        data[static_cast<std::size_t>(i) +
             static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)] = x;
    }
    void add(int i, int j, double x) override {
        data[static_cast<std::size_t>(i) +
             static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)] += x;
    }
    void fill(double x) override;
    void add(double x) override;
    void scale(double x) override;
    // B and C must be dense matrices; same as mult(DenseMatrix*, DenseMatrix*).
    void mult(Matrix* B, Matrix* C) override;

    // C := this * B (one BLAS gemm call).
    void mult(DenseMatrix* B, DenseMatrix* C);
    // C := this^T * B.
    void transAmult(DenseMatrix* B, DenseMatrix* C);
    // C := this * B^T.
    void transBmult(DenseMatrix* B, DenseMatrix* C);

    // Number of stored values, rows * cols, as a 64-bit count.
    std::size_t size() const {
        return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    }

    DenseMatrix(const DenseMatrix&) = delete;
    DenseMatrix& operator=(const DenseMatrix&) = delete;

private:
    // C := op(this) * op(B), op transposing where asked.
    void product(bool transA, bool transB, DenseMatrix* B, DenseMatrix* C);
};

// Symmetric n x n matrix kept as the packed upper triangle with the diagonal,
// column by column: cell (i, j), i <= j, at i + j(j+1)/2; (j, i) is the same cell.
class PairwiseMatrix : public Matrix {
public:
    double* data;

    explicit PairwiseMatrix(int n);
    ~PairwiseMatrix() override;

    static std::size_t position(int i, int j) {
        std::size_t a = static_cast<std::size_t>(i < j ? i : j);
        std::size_t b = static_cast<std::size_t>(i < j ? j : i);
        return a + b * (b + 1) / 2;
    }

    double get(int i, int j) const override { return data[position(i, j)]; }
    void set(int i, int j, double x) override { data[position(i, j)] = x; }
    void add(int i, int j, double x) override { data[position(i, j)] += x; }
    void fill(double x) override;
    void add(double x) override;
    void scale(double x) override;
    // Copies the upper triangle with the diagonal of the other matrix.
    void assign(Matrix* other) override;

    // Number of stored cells, n(n+1)/2.
    std::size_t size() const {
        std::size_t n = static_cast<std::size_t>(rows);
        return n * (n + 1) / 2;
    }

    PairwiseMatrix(const PairwiseMatrix&) = delete;
    PairwiseMatrix& operator=(const PairwiseMatrix&) = delete;
};

// Compressed sparse rows with a pattern fixed at construction.
class CompRowMatrix : public Matrix {
public:
    int nnz;
    double* values;
    int* colind;
    int* rowptr;

    // Builds the matrix from nnz 0-based coordinate triples. A (row, column)
    // pair given more than once becomes one stored cell holding the value of
    // the last triple given for it. The arrays stay the caller's.
    CompRowMatrix(int rows, int cols, int nnz, int* rowIdx, int* colIdx, double* vals);
    ~CompRowMatrix() override;

    double get(int i, int j) const override;
    void set(int i, int j, double x) override;
    // The one-element add is the generic one of Matrix.
    using Matrix::add;
    void fill(double x) override;
    void add(double x) override;
    void scale(double x) override;
    // Forwards to the dense product; B and C must be dense matrices.
    void mult(Matrix* B, Matrix* C) override;

    // Position of cell (i, j) in values, or -1 when it is not stored.
    virtual int getIndex(int i, int j) const;
    // C := this * B.
    virtual void mult(DenseMatrix* B, DenseMatrix* C);

    CompRowMatrix(const CompRowMatrix&) = delete;
    CompRowMatrix& operator=(const CompRowMatrix&) = delete;

protected:
    // Binary search for column j in row i.
    int findInRow(int i, int j) const;
};

// Symmetric matrix stored by its upper triangle (row <= column); the stored
// cell (i, j) stands for both (i, j) and (j, i).
class SymmCompRowMatrix : public CompRowMatrix {
public:
    // Every triple must have rowIdx[e] <= colIdx[e].
    SymmCompRowMatrix(int rows, int cols, int nnz, int* rowIdx, int* colIdx, double* vals);
    ~SymmCompRowMatrix() override;

    int getIndex(int i, int j) const override;
    using CompRowMatrix::mult;
    // C := S * B, S the full symmetric matrix.
    void mult(DenseMatrix* B, DenseMatrix* C) override;
};

// Bytes that the constructor of a CompRowMatrix or SymmCompRowMatrix of
// `rows` rows allocates at its peak from `triples` triples that name
// distinct cells (triples repeating a cell make a smaller matrix): four
// arrays of a row each, and two column indices and a value per triple.
double compRowBuildBytes(int rows, int triples);

// Whole-matrix functions. Matrices with no rows or no columns have a minimum
// and maximum of 0.0.
double matrixMin(Matrix* m);
double matrixMax(Matrix* m);
// Every stored cell x becomes (x + 1.0) * 0.5, once.
void normalizeZeroOne(Matrix* m);
// Every stored cell x becomes (x - min) / (max - min), once; every stored
// cell becomes 0.0 when max equals min.
void normalizeMinMax(Matrix* m);
bool isSymmetric(Matrix* m);
// False when some element is NaN or infinite.
bool allFinite(Matrix* m);
void columnSums(Matrix* m, double* out);
void rowSums(Matrix* m, double* out);
void fillRandom(DenseMatrix* m);
double diffFrob(DenseMatrix* A, DenseMatrix* B);

#endif
