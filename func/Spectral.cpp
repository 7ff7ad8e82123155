/*
 * Script functions that move signals between the time domain, complex spectra, power spectra and
 * magnitude with phase. Execute checks sizes or domain on const blocks first and then leaves the
 * numeric work to Block; only the composition of a spectrum from magnitude and phase is calculated
 * here. Functions that change their target in place go through WriteSignal or TransformTarget,
 * while the decomposition builds new blocks and installs them.
 */
#include "func/Spectral.h"

#include <cmath>

#include "eval/RunState.h"
#include "signal/Block.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The forward transform needs at least two samples; a size of one passes the
// power-of-two check, so it is refused separately.
bool CheckForwardSize(int n, std::string& message) {
    if (n >= 2)
        return true;
    message = "Signal size " + std::to_string(n) + " is too small for the transform";
    return false;
}

} // namespace

TFuncFFT::TFuncFFT() : TFuncBase("FFT", "Computes Fast Fourie Transform on target signal") {
    AddParam("target", "data_1", 0);
}

bool TFuncFFT::Execute() {
    const Block* target = ResolveSignal("target");
    // The order matters: the null test guards both size checks. A size of 12 fails as no power of
    // two, a size of 1 only in CheckForwardSize.
    if (target == nullptr || !CheckPowerOfTwo(target->GetSize()) ||
        !CheckForwardSize(target->GetSize(), m_sMessage))
        return false;
    WriteSignal("target").FFT(&Control());
    return true;
}

TFuncTFF::TFuncTFF() : TFuncBase("TFF", "Computes Inverse Fourie Transform on target signal") {
    AddParam("target", "data_1", 0);
}

bool TFuncTFF::Execute() {
    const Block* target = ResolveSignal("target");
    // The two-sample minimum belongs to the forward transform, so it is not asked for here.
    if (target == nullptr || !CheckPowerOfTwo(target->GetSize()))
        return false;
    WriteSignal("target").InverseFFT(&Control());
    return true;
}

TFuncHamming::TFuncHamming()
    : TFuncBase("Hamming", "Applies Hamming window to signal in spectral domain") {
    AddParam("target", "data_1", 0);
}

bool TFuncHamming::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    // The window is applied to spectral bins, so a signal that is not a complex spectrum is
    // refused before write access is requested.
    if (target->Domain() != dmComp) {
        m_sMessage = "Not in complex domain";
        return false;
    }
    WriteSignal("target").HammingWindow();
    return true;
}

TFuncSxx::TFuncSxx()
    : TFuncBase("SXX", "Computes power spectrum density, i.e. module of complex spectrum") {
    AddParam("target", "data_1", 0);
}

bool TFuncSxx::Execute() {
    return TransformTarget(&Block::PowerSpectrum);
}

TFuncSpDesn::TFuncSpDesn()
    : TFuncBase("SpDens", "Computes power spectrum density of signal in time domain") {
    AddParam("target", "data_1", 0);
    AddParam("hamming", int32_t{0}, 1);
    AddParam("db", int32_t{0}, 2);
}

bool TFuncSpDesn::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    const bool db = GetParam("db")->GetInt() != 0;
    const bool hamming = GetParam("hamming")->GetInt() != 0;
    // The same size rules as for FFT, checked before WriteSignal so that a refusal leaves the
    // target alone.
    if (!CheckPowerOfTwo(target->GetSize()) || !CheckForwardSize(target->GetSize(), m_sMessage))
        return false;
    WriteSignal("target").SpectralDensity(hamming, db, &Control());
    return true;
}

TFuncModPhase::TFuncModPhase()
    : TFuncTwoBlocks("ModPhase", "Decomposes complex spectrum into magnitude and phase") {
    AddParam("source", "data_1", 0);
    AddParam("module", "data_2", 1);
    AddParam("phase", "data_3", 2);
}

bool TFuncModPhase::Execute() {
    const Block* source = ResolveSignal("source");
    if (source == nullptr)
        return false;
    // Both outputs are computed aside and installed once both exist: memory
    // running out for the second leaves every signal as it was, and an
    // output that is the source itself is read before it changes.
    const int n = source->GetSize() / 2;
    // Each complex bin takes two samples, a real and an imaginary one, so a source of 8 samples
    // gives two outputs of 4.
    auto module = std::make_unique<TBlock>(n, 1.0, "Hz");
    auto phase = std::make_unique<TBlock>(n, 1.0, "Hz");
    source->ModPhase(module->GetBlock(), phase->GetBlock());
    // source must not be read from here on, as installing an output may replace the very signal it
    // points to.
    InstallOutput("module", std::move(module));
    InstallOutput("phase", std::move(phase));
    return true;
}

TFuncDeModPhase::TFuncDeModPhase()
    : TFuncTwoBlocks("DeModPhase", "Composes complex spectrum of magnitude and phase") {
    AddParam("target", "data_1", 0);
    AddParam("module", "data_2", 1);
    AddParam("phase", "data_3", 2);
}

bool TFuncDeModPhase::Execute() {
    const Block* target = ResolveSignal("target");
    if (target == nullptr)
        return false;
    const Block* module = ResolveSignal("module");
    if (module == nullptr)
        return false;
    const Block* phase = ResolveSignal("phase");
    if (phase == nullptr)
        return false;
    const int h = target->GetSize() / 2;
    // A target of 16 samples needs 8 magnitudes and 8 phases. Refusing h = 0 matters for more than
    // empty loops: only with h above 0 is the target's size, 2h or 2h + 1, sure to differ from the
    // inputs' h.
    if (h == 0 || module->GetSize() != h || phase->GetSize() != h) {
        m_sMessage = "Wrong signal sizes: " + std::to_string(2 * h) + ", " +
                     std::to_string(module->GetSize()) + ", " + std::to_string(phase->GetSize());
        return false;
    }
    // The sizes rule out that the target is one of the inputs.
    Block& spectrum = WriteSignal("target");
    double* bins = spectrum.Data();
    const double* magnitude = module->Data();
    const double* degrees = phase->Data();
    for (int k = 0; k < h; ++k) {
        const double angle = degrees[k] / kDegreesPerRadian;
        bins[k] = magnitude[k] * std::cos(angle);
        // The minus sign matches ModPhase, whose phase is that of the conjugate bin. A magnitude
        // of 2 at 90 degrees gives a real part of about 0 and an imaginary part of -2; dropping
        // the sign here alone would conjugate every spectrum on a round trip.
        bins[h + k] = -magnitude[k] * std::sin(angle);
    }
    spectrum.Domain() = dmComp;
    // The frequency scale comes from module alone; the start and interval of phase are not
    // consulted.
    spectrum.Start() = module->Start();
    spectrum.Interval() = module->Interval();
    return true;
}

TFuncConv::TFuncConv() : TFuncTwoBlocks("Convolution", "Computes convolution") {
    AddParam("source", "data_1", 0);
    AddParam("target", "data_2", 1);
}

bool TFuncConv::Execute() {
    // Resolved only to find out whether the target exists; the block itself is fetched through
    // WriteSignal once the source is known too.
    if (ResolveSignal("target") == nullptr)
        return false;
    const Block* source = ResolveSignal("source");
    if (source == nullptr)
        return false;
    WriteSignal("target").Convolve(*source, &Control());
    return true;
}
