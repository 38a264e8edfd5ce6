/*
 * Runs real transforms through FFTW on two buffers that each instance owns, one for the signal and
 * one for the half spectrum. The constructor allocates and zeroes them; the first Forward or
 * Inverse fetches its plan from a cache shared by the whole program and keeps the pointer, so
 * later calls skip the cache and its lock. Copies duplicate the buffers but share the plans, and
 * moves hand both over.
 */
#include "uRealTransform.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "uDoubleSamples.h"

namespace {

enum class TDirection { Forward, Inverse };

// The plans of the program, by length and direction. Each is made on
// scratch buffers from fftw_malloc and run on the instances' own buffers,
// which come from fftw_malloc too and so have the alignment the plan was
// made for: the condition for running a plan on other arrays.
class TPlanCache {
  public:
    ~TPlanCache() {
        for (const auto& [Key, Plan] : FPlans) fftw_destroy_plan(Plan);
    }

    // The lock is held through Make as well, so it serialises the planning and not just the map
    // lookup.
    fftw_plan Find(std::size_t Length, TDirection Direction) {
        const std::lock_guard<std::mutex> Lock(FLock);
        auto [Where, Added] = FPlans.try_emplace({Length, Direction}, nullptr);
        if (Added) Where->second = Make(Length, Direction);
        return Where->second;
    }

  private:
    // With FFTW_ESTIMATE the arrays are not touched while planning, so they need no values. They
    // can be freed at once because the plan is run only through the calls that name their own
    // arrays. Signal and Spectrum are separate here, as they must be when the plan runs.
    static fftw_plan Make(std::size_t Length, TDirection Direction) {
        const int N = static_cast<int>(Length);
        auto* Signal = static_cast<double*>(fftw_malloc(sizeof(double) * Length));
        auto* Spectrum = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (Length / 2 + 1)));
        const fftw_plan Plan = Direction == TDirection::Forward
                                   ? fftw_plan_dft_r2c_1d(N, Signal, Spectrum, FFTW_ESTIMATE)
                                   : fftw_plan_dft_c2r_1d(N, Spectrum, Signal, FFTW_ESTIMATE);
        fftw_free(Spectrum);
        fftw_free(Signal);
        return Plan;
    }

    std::mutex FLock;
    std::map<std::pair<std::size_t, TDirection>, fftw_plan> FPlans;
};

// Built on first use. The cache destroys its plans at program exit, so no transform may run after
// that.
TPlanCache& Plans() {
    static TPlanCache Cache;
    return Cache;
}

template <class T>
T* Allocate(std::size_t Count) {
    // At least one element is asked for, so that a null result means failure and not an empty
    // request.
    void* Buffer = fftw_malloc(sizeof(T) * std::max<std::size_t>(Count, 1));
    if (!Buffer) throw std::bad_alloc();
    return static_cast<T*>(Buffer);
}

}  // namespace

// Memory from fftw_malloc must go back through fftw_free, not delete[].
void TRealTransform::TFree::operator()(void* Buffer) const { fftw_free(Buffer); }

// Points() reads FLength, which is declared before the buffers and so is already set: 2048 samples
// give 1025 points.
TRealTransform::TRealTransform(std::size_t Length)
    : FLength(Length),
      FSignal(Allocate<double>(Length)),
      FSpectrum(Allocate<std::complex<double>>(Points())) {
    std::fill_n(FSignal.get(), Length, 0.0);
    std::fill_n(FSpectrum.get(), Points(), std::complex<double>());
}

TRealTransform::TRealTransform(const TRealTransform& Other) : TRealTransform(Other.FLength) {
    FForward = Other.FForward;
    FInverse = Other.FInverse;
    std::copy_n(Other.Signal(), FLength, Signal());
    std::copy_n(Other.Spectrum(), Points(), Spectrum());
}

TRealTransform& TRealTransform::operator=(const TRealTransform& Other) {
    // The copy is finished before anything here changes, so a failed allocation leaves this
    // instance as it was.
    if (this != &Other) *this = TRealTransform(Other);
    return *this;
}

// Setting the source's length to 0 makes its transforms return early instead of using the buffers
// it no longer has.
TRealTransform::TRealTransform(TRealTransform&& Other) noexcept
    : FLength(std::exchange(Other.FLength, 0)),
      FForward(std::exchange(Other.FForward, nullptr)),
      FInverse(std::exchange(Other.FInverse, nullptr)),
      FSignal(std::move(Other.FSignal)),
      FSpectrum(std::move(Other.FSpectrum)) {}

TRealTransform& TRealTransform::operator=(TRealTransform&& Other) noexcept {
    if (this != &Other) {
        FLength = std::exchange(Other.FLength, 0);
        FForward = std::exchange(Other.FForward, nullptr);
        FInverse = std::exchange(Other.FInverse, nullptr);
        FSignal = std::move(Other.FSignal);
        FSpectrum = std::move(Other.FSpectrum);
    }
    return *this;
}

void TRealTransform::Forward() {
    if (FLength == 0) return;
    if (!FForward) FForward = Plans().Find(FLength, TDirection::Forward);
    // The cast relies on std::complex<double> and fftw_complex having the same layout, a real and
    // an imaginary double.
    fftw_execute_dft_r2c(FForward, Signal(), reinterpret_cast<fftw_complex*>(Spectrum()));
}

void TRealTransform::Forward(const TDataVector& Samples) {
    ToDoubleSamples(Samples.data(), Signal(), FLength);
    Forward();
}

// Nothing is divided by the length: the signal 1, 1 has the spectrum 2, 0 and comes back as 2, 2.
void TRealTransform::Inverse() {
    if (FLength == 0) return;
    if (!FInverse) FInverse = Plans().Find(FLength, TDirection::Inverse);
    fftw_execute_dft_c2r(FInverse, reinterpret_cast<fftw_complex*>(Spectrum()), Signal());
}

// For a stored 3 - 4i, ISign -1 gives 3 - 4i and +1 gives 3 + 4i. k is not checked against
// Points().
TComplex TRealTransform::Point(std::size_t k, int ISign) const {
    const std::complex<double> X = Spectrum()[k];
    return {X.real(), ISign < 0 ? X.imag() : -X.imag()};
}
