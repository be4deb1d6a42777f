// Cosine series sums on the vector math library (see seriessum.h). The vector
// loops are compiled for their instruction sets through function target
// attributes, so this file needs no build flags of its own; which loop runs
// is chosen once, at the first sum, from what the processor supports.
#include "astro/seriessum.h"

#include <cmath>

#if defined(FERRIMO_HAVE_MVEC) && defined(__x86_64__)
#define FERRIMO_SERIES_VECTOR 1
#include <immintrin.h>

// The vector cosines of the C library's vector math library (libmvec), by
// their vector-function names: two lanes (any x86-64 processor) and four
// lanes (AVX2).
extern "C" __m128d _ZGVbN2v_cos(__m128d x);
extern "C" __attribute__((target("avx2"))) __m256d _ZGVdN4v_cos(__m256d x);
#endif

namespace {

using SumFunction = double (*)(const double*, const double*, const double*, std::size_t, double);

double SumScalar(const double* a, const double* b, const double* c, std::size_t n, double tau) {
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) sum += a[k] * std::cos(b[k] + c[k] * tau);
    return sum;
}

#ifdef FERRIMO_SERIES_VECTOR

// The last partial group of terms, copied into zero-filled lanes: a term
// with A = 0 adds nothing, so every term goes through the same vector cosine.
template <std::size_t Lanes>
struct Tail {
    alignas(64) double a[Lanes] = {};
    alignas(64) double b[Lanes] = {};
    alignas(64) double c[Lanes] = {};
    Tail(const double* pa, const double* pb, const double* pc, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            a[k] = pa[k];
            b[k] = pb[k];
            c[k] = pc[k];
        }
    }
};

__attribute__((target("sse2"))) double SumSse2(const double* a, const double* b, const double* c,
                                               std::size_t n, double tau) {
    const __m128d t = _mm_set1_pd(tau);
    __m128d sum = _mm_setzero_pd();
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m128d x = _mm_add_pd(_mm_loadu_pd(b + k), _mm_mul_pd(_mm_loadu_pd(c + k), t));
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_loadu_pd(a + k), _ZGVbN2v_cos(x)));
    }
    if (k < n) {
        const Tail<2> tail(a + k, b + k, c + k, n - k);
        const __m128d x = _mm_add_pd(_mm_load_pd(tail.b), _mm_mul_pd(_mm_load_pd(tail.c), t));
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_load_pd(tail.a), _ZGVbN2v_cos(x)));
    }
    alignas(16) double lanes[2];
    _mm_store_pd(lanes, sum);
    return lanes[0] + lanes[1];
}

__attribute__((target("avx2"))) double SumAvx2(const double* a, const double* b, const double* c,
                                               std::size_t n, double tau) {
    const __m256d t = _mm256_set1_pd(tau);
    __m256d sum = _mm256_setzero_pd();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d x = _mm256_add_pd(_mm256_loadu_pd(b + k), _mm256_mul_pd(_mm256_loadu_pd(c + k), t));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(a + k), _ZGVdN4v_cos(x)));
    }
    if (k < n) {
        const Tail<4> tail(a + k, b + k, c + k, n - k);
        const __m256d x = _mm256_add_pd(_mm256_load_pd(tail.b), _mm256_mul_pd(_mm256_load_pd(tail.c), t));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_load_pd(tail.a), _ZGVdN4v_cos(x)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, sum);
    // Leave the upper halves of the vector registers clean: otherwise every
    // later SSE instruction of code built without AVX (the C library's
    // scalar maths among it) pays a transition penalty, and an unoptimised
    // build, which adds no such clearing itself, runs ten times slower.
    _mm256_zeroupper();
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

bool Supported(SeriesKernel kernel) {
    switch (kernel) {
    case SeriesKernel::Scalar:
    case SeriesKernel::Sse2:
        return true;
    case SeriesKernel::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }
    return false;
}

#else

bool Supported(SeriesKernel kernel) { return kernel == SeriesKernel::Scalar; }

#endif

SumFunction FunctionOf(SeriesKernel kernel) {
#ifdef FERRIMO_SERIES_VECTOR
    if (kernel == SeriesKernel::Avx2) return SumAvx2;
    if (kernel == SeriesKernel::Sse2) return SumSse2;
#endif
    (void)kernel;
    return SumScalar;
}

SeriesKernel Fastest() {
    if (Supported(SeriesKernel::Avx2)) return SeriesKernel::Avx2;
    if (Supported(SeriesKernel::Sse2)) return SeriesKernel::Sse2;
    return SeriesKernel::Scalar;
}

struct Choice {
    SeriesKernel kernel;
    SumFunction sum;
};

Choice& Current() {
    static Choice choice{Fastest(), FunctionOf(Fastest())};
    return choice;
}

}  // namespace

double SumCosineTerms(const double* a, const double* b, const double* c, std::size_t n, double tau) {
    if (!a || !b || !c || n == 0) return 0.0;
    return Current().sum(a, b, c, n, tau);
}

double SumCosineTermsScalar(const double* a, const double* b, const double* c, std::size_t n, double tau) {
    if (!a || !b || !c) return 0.0;
    return SumScalar(a, b, c, n, tau);
}

SeriesKernel ActiveSeriesKernel() { return Current().kernel; }

bool SelectSeriesKernel(SeriesKernel kernel) {
    if (!Supported(kernel)) return false;
    Current() = Choice{kernel, FunctionOf(kernel)};
    return true;
}

void ResetSeriesKernel() { SelectSeriesKernel(Fastest()); }
