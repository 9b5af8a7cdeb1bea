// A value carried together with its first and second time derivatives, so
// that the motion model writes positions and rotations once and gets exact
// velocities and accelerations from the same formulas.
#pragma once

#include <array>
#include <cmath>

namespace telvane {

// Carries a function of time as its value and its first two derivatives. The operators below apply
// the sum, product and chain rules, so any formula built from Jets yields its exact derivatives.
struct Jet {
  double V = 0.0;   // value
  double D = 0.0;   // first derivative
  double DD = 0.0;  // second derivative
};

inline Jet Constant(double value) { return Jet{value, 0.0, 0.0}; }

inline Jet operator+(Jet a, Jet b) { return Jet{a.V + b.V, a.D + b.D, a.DD + b.DD}; }
inline Jet operator-(Jet a, Jet b) { return Jet{a.V - b.V, a.D - b.D, a.DD - b.DD}; }
inline Jet operator-(Jet a) { return Jet{-a.V, -a.D, -a.DD}; }
inline Jet operator*(Jet a, Jet b) {
  // The second derivative of a product is (ab)'' = a''b + 2a'b' + ab''.
  return Jet{a.V * b.V, a.D * b.V + a.V * b.D, a.DD * b.V + 2.0 * a.D * b.D + a.V * b.DD};
}
inline Jet operator*(double k, Jet a) { return Jet{k * a.V, k * a.D, k * a.DD}; }
inline Jet operator+(double k, Jet a) { return Jet{k + a.V, a.D, a.DD}; }
inline Jet operator+(Jet a, double k) { return Jet{a.V + k, a.D, a.DD}; }

inline Jet Sin(Jet a) {
  const double s = std::sin(a.V);
  const double c = std::cos(a.V);
  // The chain rule applied twice: (sin u)'' = -sin(u) u'^2 + cos(u) u''.
  return Jet{s, c * a.D, -s * a.D * a.D + c * a.DD};
}
inline Jet Cos(Jet a) {
  const double s = std::sin(a.V);
  const double c = std::cos(a.V);
  return Jet{c, -s * a.D, -c * a.D * a.D - s * a.DD};
}

// amplitude * sin(frequency * t + phase), frequency in radians per second.
inline Jet Wave(Jet t, double amplitude, double frequency, double phase) {
  // frequency * t uses the double-times-Jet overload, so t's derivatives are scaled by the
  // frequency.
  return amplitude * Sin(frequency * t + phase);
}

using Vec3J = std::array<Jet, 3>;
using Mat3J = std::array<std::array<Jet, 3>, 3>;

inline Vec3J operator+(const Vec3J& a, const Vec3J& b) {
  return Vec3J{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// An ordinary matrix product on Jets, so a composed rotation carries its derivatives entry by
// entry.
inline Mat3J operator*(const Mat3J& a, const Mat3J& b) {
  Mat3J r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

inline Vec3J operator*(const Mat3J& m, const Vec3J& v) {
  Vec3J r;
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// Right-handed rotation about y; PoseState composes Y * X * Z in yaw, pitch, roll order.
inline Mat3J RotationY(Jet angle) {
  const Jet c = Cos(angle), s = Sin(angle), o = Constant(0.0), l = Constant(1.0);
  return Mat3J{{{c, o, s}, {o, l, o}, {-s, o, c}}};
}
inline Mat3J RotationX(Jet angle) {
  const Jet c = Cos(angle), s = Sin(angle), o = Constant(0.0), l = Constant(1.0);
  return Mat3J{{{l, o, o}, {o, c, -s}, {o, s, c}}};
}
inline Mat3J RotationZ(Jet angle) {
  const Jet c = Cos(angle), s = Sin(angle), o = Constant(0.0), l = Constant(1.0);
  return Mat3J{{{c, -s, o}, {s, c, o}, {o, o, l}}};
}

}  // namespace telvane
