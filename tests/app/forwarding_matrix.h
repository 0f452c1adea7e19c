#ifndef TOBRIN_TESTS_APP_FORWARDING_MATRIX_H
#define TOBRIN_TESTS_APP_FORWARDING_MATRIX_H

// A matrix that passes every operation on to another one, which it owns: a
// base for test matrices that watch or disturb what the ensemble does with
// its input.

#include "matrix/matrix.h"

class ForwardingMatrix : public Matrix {
public:
    explicit ForwardingMatrix(Matrix* inner) : Matrix(inner->rows, inner->cols), inner_(inner) {}
    ~ForwardingMatrix() override { delete inner_; }
    ForwardingMatrix(const ForwardingMatrix&) = delete;
    ForwardingMatrix& operator=(const ForwardingMatrix&) = delete;

    double get(int i, int j) const override { return inner_->get(i, j); }
    void set(int i, int j, double x) override { inner_->set(i, j, x); }
    void fill(double x) override { inner_->fill(x); }
    void add(double x) override { inner_->add(x); }
    void scale(double x) override { inner_->scale(x); }
    void mult(Matrix* B, Matrix* C) override { inner_->mult(B, C); }

private:
    Matrix* inner_;
};

#endif
