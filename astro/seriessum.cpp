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
// lanes (AVX2). Called through the global offset table directly, not through
// a stub of the procedure linkage table: a jump less per call, which counts
// at hundreds of calls an instant (GCC's attribute; clang has only the
// option).
#if defined(__clang__)
#define FERRIMO_NO_PLT
#else
#define FERRIMO_NO_PLT __attribute__((noplt))
#endif
extern "C" FERRIMO_NO_PLT __m128d _ZGVbN2v_cos(__m128d x);
extern "C" FERRIMO_NO_PLT __attribute__((target("avx2"))) __m256d _ZGVdN4v_cos(__m256d x);
#endif

namespace {

using SegmentFunction = double (*)(const double*, const double*, const double*, std::size_t, double);
using SeriesFunction = double (*)(const double*, const double*, const double*, const std::size_t*, const std::size_t*,
                                  int, double);

double SumScalar(const double* a, const double* b, const double* c, std::size_t n, double tau) {
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) sum += a[k] * std::cos(b[k] + c[k] * tau);
    return sum;
}

// One variable of a series by a segment loop: each segment's sum times
// tau^p, the sums kept apart so that the large ones (L1 grows by 2 pi a year)
// do not swallow the rounding of the small ones.
template <SegmentFunction Segment>
double SeriesOf(const double* a, const double* b, const double* c, const std::size_t* begin, const std::size_t* count,
                int powers, double tau) {
    double value = 0.0, tauPower = 1.0;
    for (int p = 0; p < powers; ++p) {
        const std::size_t first = begin[p];
        value += tauPower * Segment(a + first, b + first, c + first, count[p], tau);
        tauPower *= tau;
    }
    return value;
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

// The sum of the terms of one segment of a series, four lanes, two groups a
// pass: every vector register belongs to the callee during a vector call, so
// the accumulator goes through memory once per pass, not once per call. A
// partial last group goes through zero-filled lanes.
__attribute__((target("avx2"))) double SegmentAvx2(const double* a, const double* b, const double* c, std::size_t n,
                                                   double tau) {
    const __m256d t = _mm256_set1_pd(tau);
    __m256d sum = _mm256_setzero_pd();
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256d x0 = _mm256_add_pd(_mm256_loadu_pd(b + k), _mm256_mul_pd(_mm256_loadu_pd(c + k), t));
        const __m256d x1 = _mm256_add_pd(_mm256_loadu_pd(b + k + 4), _mm256_mul_pd(_mm256_loadu_pd(c + k + 4), t));
        const __m256d c0 = _ZGVdN4v_cos(x0);
        const __m256d c1 = _ZGVdN4v_cos(x1);
        const __m256d terms = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(a + k), c0),
                                            _mm256_mul_pd(_mm256_loadu_pd(a + k + 4), c1));
        sum = _mm256_add_pd(sum, terms);
    }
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

// The same, two lanes.
__attribute__((target("sse2"))) double SegmentSse2(const double* a, const double* b, const double* c, std::size_t n,
                                                   double tau) {
    const __m128d t = _mm_set1_pd(tau);
    __m128d sum = _mm_setzero_pd();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128d x0 = _mm_add_pd(_mm_loadu_pd(b + k), _mm_mul_pd(_mm_loadu_pd(c + k), t));
        const __m128d x1 = _mm_add_pd(_mm_loadu_pd(b + k + 2), _mm_mul_pd(_mm_loadu_pd(c + k + 2), t));
        const __m128d c0 = _ZGVbN2v_cos(x0);
        const __m128d c1 = _ZGVbN2v_cos(x1);
        sum = _mm_add_pd(sum, _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(a + k), c0), _mm_mul_pd(_mm_loadu_pd(a + k + 2), c1)));
    }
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

bool Supported(SeriesKernel kernel) {
    switch (kernel) {
        case SeriesKernel::Scalar:
        case SeriesKernel::Sse2: return true;
        case SeriesKernel::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2") != 0;
    }
    return false;
}

#else

bool Supported(SeriesKernel kernel) { return kernel == SeriesKernel::Scalar; }

#endif

SeriesFunction SeriesFunctionOf(SeriesKernel kernel) {
#ifdef FERRIMO_SERIES_VECTOR
    if (kernel == SeriesKernel::Avx2) return SeriesOf<SegmentAvx2>;
    if (kernel == SeriesKernel::Sse2) return SeriesOf<SegmentSse2>;
#endif
    (void)kernel;
    return SeriesOf<SumScalar>;
}

SeriesKernel Fastest() {
    if (Supported(SeriesKernel::Avx2)) return SeriesKernel::Avx2;
    if (Supported(SeriesKernel::Sse2)) return SeriesKernel::Sse2;
    return SeriesKernel::Scalar;
}

struct Choice {
    SeriesKernel kernel;
    SeriesFunction series;
};

Choice ChoiceOf(SeriesKernel kernel) { return Choice{kernel, SeriesFunctionOf(kernel)}; }

Choice& Current() {
    static Choice choice = ChoiceOf(Fastest());
    return choice;
}

}  // namespace

double SumCosineTermsScalar(const double* a, const double* b, const double* c, std::size_t n, double tau) {
    if (!a || !b || !c) return 0.0;
    return SumScalar(a, b, c, n, tau);
}

double SumCosineSeries(const double* a, const double* b, const double* c, const std::size_t* begin,
                       const std::size_t* count, int powers, double tau) {
    if (!a || !b || !c || !begin || !count || powers <= 0) return 0.0;
    return Current().series(a, b, c, begin, count, powers, tau);
}

SeriesKernel ActiveSeriesKernel() { return Current().kernel; }

bool SelectSeriesKernel(SeriesKernel kernel) {
    if (!Supported(kernel)) return false;
    Current() = ChoiceOf(kernel);
    return true;
}

void ResetSeriesKernel() { SelectSeriesKernel(Fastest()); }
