// Sums of cosine series terms, sum of A cos(B + C tau), the inner loop of the
// planet series. The terms are held in three columns so that the loop runs on
// the vector cosine of the C library's vector math library: four terms at a
// time on processors with AVX2, two at a time on any other x86-64 processor,
// one at a time elsewhere; the columns of a series are laid out for it.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

// The loop that SumCosineSeries runs.
enum class SeriesKernel {
    Scalar = 0,  // std::cos per term
    Sse2 = 1,    // two terms per vector cosine
    Avx2 = 2,    // four terms per vector cosine
};

// Sum of a[k] cos(b[k] + c[k] tau) over k = 0 ... n - 1 (the terms in
// radians or AU, B in radians, C in radians per unit of tau), by the scalar
// loop whatever the kernel in use: the sum the vector loops are held to.
// Given: a, b, c, the three columns, n terms each; tau (Julian millennia from
// J2000 for the planet series).
// Returned: the sum, in the unit of A; 0.0 for a null column or n = 0.
double SumCosineTermsScalar(const double* a, const double* b, const double* c, std::size_t n, double tau);

// The terms of a series are summed four at a time: a series whose segments
// each hold a multiple of this many terms (padded with terms of A = 0), at
// offsets that are multiples of it from a base aligned to
// kSeriesColumnAlignment bytes, keeps every lane of the vector loop busy and
// needs no partial group.
constexpr std::size_t kSeriesLanes = 4;
constexpr std::size_t kSeriesColumnAlignment = 64;

// Storage of one column of a series, on kSeriesColumnAlignment bytes: no
// group of four terms straddles two cache lines.
template <class T>
struct SeriesColumnAllocator {
    using value_type = T;
    SeriesColumnAllocator() = default;
    template <class U>
    SeriesColumnAllocator(const SeriesColumnAllocator<U>&) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(kSeriesColumnAlignment)));
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(kSeriesColumnAlignment)); }
    template <class U>
    bool operator==(const SeriesColumnAllocator<U>&) const {
        return true;
    }
};
using SeriesColumn = std::vector<double, SeriesColumnAllocator<double>>;

// Sum over p = 0 ... powers - 1 of tau^p times the sum of a[k] cos(b[k] +
// c[k] tau) over the terms of segment p (k = begin[p] ... begin[p] +
// count[p] - 1): one variable of a VSOP87 record. Any counts are summed (a
// partial last group of a segment goes through zero-filled lanes); the padded
// layout above is the fast one. Each segment is summed apart and then
// weighted; the partial sums of the vector loops are added in a fixed order,
// so a sum depends only on the terms, tau and the kernel in use. 0 for a null
// pointer or no powers.
// Given: a, b, c, the columns; begin[p], count[p] for p = 0 ... powers - 1;
// powers; tau.
// Returned: the sum, in the unit of A (radians or AU for a VSOP87 variable).
double SumCosineSeries(const double* a, const double* b, const double* c, const std::size_t* begin,
                       const std::size_t* count, int powers, double tau);

// The kernel in use: the fastest that the processor runs, unless a test chose
// another.
// Given: nothing. Returned: Avx2, Sse2 or Scalar (the first choice made at the
// first use, from the processor and whether the build has the vector cosines).
SeriesKernel ActiveSeriesKernel();

// Makes SumCosineSeries use the given kernel (SumCosineTermsScalar stays
// scalar); false (nothing changed) when the processor or the build lacks it.
// Given: kernel. Returned: true when it is now the kernel in use, else false.
bool SelectSeriesKernel(SeriesKernel kernel);

// Returns to the fastest kernel the processor runs.
// Given: nothing. Returned: nothing; ActiveSeriesKernel() is the fastest
// kernel again.
void ResetSeriesKernel();
