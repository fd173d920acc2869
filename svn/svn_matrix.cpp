// The matrix arithmetic of the scene renderer: 4x4 single-precision matrices,
// m[i][j] at index 4i + j, handed to GL unchanged (so a translation lives in
// m[3][0..2]). Every operation works in place on the caller's matrix.
#include <cmath>
#include <cstring>

#include "svn/svn_state.h"

namespace {
// Builds and combines transforms by multiplying each new one in front of the caller's matrix. The
// transform added last therefore acts on a vertex first, and a chain starts from Mat4Identity.
// Mat4Rotate and Mat4Frustum go through Mat4Multiply, while scaling and translating update the
// affected rows directly.
constexpr float kPi = 3.14159265358979f;
}

void Mat4Identity(float* m) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The product is gathered in a temporary because result may be the same matrix as a or b, as in
// Mat4Rotate.
void Mat4Multiply(float* result, const float* a, const float* b) {
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    memcpy(result, t, sizeof t);
}

void Mat4Scale(float* m, float sx, float sy, float sz) {
    for (int j = 0; j < 4; ++j) {
        m[j] *= sx;
        m[4 + j] *= sy;
        m[8 + j] *= sz;
    }
}

// Moves along the matrix's own axes: after a scale by 2, a shift of 3 moves 6.
void Mat4Translate(float* m, float tx, float ty, float tz) {
    for (int j = 0; j < 4; ++j) m[12 + j] += m[j] * tx + m[4 + j] * ty + m[8 + j] * tz;
}

// A turn of 90 degrees about z takes +x to -y, the opposite sense to glRotatef.
void Mat4Rotate(float* m, float angleDeg, float x, float y, float z) {
    const float len = sqrtf(x * x + y * y + z * z);
    if (!(len > 0.0f)) return;  // no axis (NaN included)
    x /= len;
    y /= len;
    z /= len;
    const float a = angleDeg * kPi / 180.0f;
    const float s = sinf(a), c = cosf(a), t = 1.0f - c;
    const float r[16] = {
        x * x * t + c,     x * y * t - z * s, z * x * t + y * s, 0.0f,
        x * y * t + z * s, y * y * t + c,     y * z * t - x * s, 0.0f,
        z * x * t - y * s, y * z * t + x * s, z * z * t + c,     0.0f,
        0.0f,              0.0f,              0.0f,              1.0f,
    };
    Mat4Multiply(m, r, m);
}

void Mat4Frustum(float* m, float left, float right, float bottom, float top, float nearZ, float farZ) {
    const float dx = right - left, dy = top - bottom, dz = farZ - nearZ;
    // Written as negated comparisons so that NaN bounds are refused too; the matrix then stays
    // unchanged.
    if (!(nearZ > 0.0f) || !(farZ > 0.0f) || !(dx > 0.0f) || !(dy > 0.0f) || !(dz > 0.0f)) return;
    float f[16] = {};
    f[0] = 2.0f * nearZ / dx;
    f[5] = 2.0f * nearZ / dy;
    f[8] = (right + left) / dx;
    f[9] = (top + bottom) / dy;
    f[10] = -(nearZ + farZ) / dz;
    f[11] = -1.0f;
    f[14] = -2.0f * nearZ * farZ / dz;
    Mat4Multiply(m, f, m);
}

void Mat4Perspective(float* m, float fovyDeg, float aspect, float nearZ, float farZ) {
    // Half the angle in radians: 90 degrees with nearZ 1 gives h = 1.
    const float h = tanf(fovyDeg / 360.0f * kPi) * nearZ;
    const float w = h * aspect;
    Mat4Frustum(m, -w, w, -h, h, nearZ, farZ);
}
