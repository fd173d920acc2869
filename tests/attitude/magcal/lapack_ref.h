// LAPACK's complex generalized eigen-solver with the identity as second
// matrix: the independent reference for EigGeneral3 in the tests and the
// benchmark.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>

#include "attitude/magcal/eig3.h"

extern "C" void zggev_(const char* jobvl, const char* jobvr, const int* n, std::complex<double>* a, const int* lda,
                       std::complex<double>* b, const int* ldb, std::complex<double>* alpha,
                       std::complex<double>* beta, std::complex<double>* vl, const int* ldvl,
                       std::complex<double>* vr, const int* ldvr, std::complex<double>* work, const int* lwork,
                       double* rwork, int* info, size_t jobvlLen, size_t jobvrLen);

namespace magcal_test {

// Right eigenvectors of a (column-major, real) by zggev, each column scaled to
// unit Euclidean length; info is LAPACK's return code.
inline magcal::ComplexMatrix3 ReferenceEig(const std::array<double, 9>& a, int* info = nullptr) {
    const int n = 3, lwork = 64;
    std::array<std::complex<double>, 9> ca{}, cb{}, vl{}, vr{};
    std::array<std::complex<double>, 3> alpha{}, beta{};
    std::array<std::complex<double>, 64> work{};
    std::array<double, 24> rwork{};
    for (int i = 0; i < 9; ++i) ca[i] = a[i];
    for (int i = 0; i < 3; ++i) cb[i + 3 * i] = 1.0;
    int status = 0;
    zggev_("N", "V", &n, ca.data(), &n, cb.data(), &n, alpha.data(), beta.data(), vl.data(), &n, vr.data(), &n,
           work.data(), &lwork, rwork.data(), &status, 1, 1);
    if (info) *info = status;
    magcal::ComplexMatrix3 out{};
    for (int j = 0; j < 3; ++j) {
        double len = 0.0;
        for (int i = 0; i < 3; ++i) len += std::norm(vr[i + 3 * j]);
        len = std::sqrt(len);
        for (int i = 0; i < 3; ++i) out[i + 3 * j] = {vr[i + 3 * j].real() / len, vr[i + 3 * j].imag() / len};
    }
    return out;
}

}  // namespace magcal_test
