// Sums of cosine series terms, sum of A cos(B + C tau), the inner loop of the
// planet series. The terms are held in three columns so that the loop runs on
// the vector cosine of the C library's vector math library: four terms at a
// time on processors with AVX2, two at a time on any other x86-64 processor,
// one at a time elsewhere.
#pragma once

#include <cstddef>

// The loop that SumCosineTerms runs.
enum class SeriesKernel {
    Scalar = 0,  // std::cos per term
    Sse2 = 1,    // two terms per vector cosine
    Avx2 = 2,    // four terms per vector cosine
};

// Sum of a[k] cos(b[k] + c[k] tau) over k = 0 ... n - 1 (the terms in
// radians or AU, B in radians, C in radians per unit of tau).
// The partial sums of the vector loops are added in a fixed order, so a sum
// depends only on the terms, tau and the kernel in use.
double SumCosineTerms(const double* a, const double* b, const double* c, std::size_t n, double tau);

// The same sum by the scalar loop, whatever the kernel in use.
double SumCosineTermsScalar(const double* a, const double* b, const double* c, std::size_t n, double tau);

// The kernel in use: the fastest that the processor runs, unless a test chose
// another.
SeriesKernel ActiveSeriesKernel();

// Makes SumCosineTerms use the given kernel; false (nothing changed) when the
// processor or the build lacks it.
bool SelectSeriesKernel(SeriesKernel kernel);

// Returns to the fastest kernel the processor runs.
void ResetSeriesKernel();
