/*
 * Checks fixed-size matrices by results worked out by hand and by multiplying with the inverse.
 * Inversion and equality follow different rules by shape, so the same kind of input is tried on
 * several sizes.
 */
#include "core/tools/matrix.h"

#include <gtest/gtest.h>

namespace Corvendale {
namespace {

template <std::size_t N>
void ExpectInverts() {
  using Square = Matrix<N, N>;
  // The diagonal is at least 9 while a row's other elements, at most five, are sines of at most 1,
  // so every size has an inverse.
  const auto matrix =
      Square::Generate([](double row, double column) { return row == column ? 9 + row : std::sin(3 * row + column); });
  const Square product = matrix.Multiply(matrix.Inverse());
  // The comparison yields 1 on the diagonal and 0 elsewhere: for N = 3, i = 4 is element (1, 1).
  for (std::size_t i = 0; i < N * N; ++i) EXPECT_NEAR(product(i / N, i % N), i / N == i % N, 1e-12) << N;
  EXPECT_FALSE(Square::Zero().Inverse().IsValid()) << N;
}

template <std::size_t N>
Matrix<N, N> FirstRowsSwapped() {
  return Matrix<N, N>::Generate([](auto row, auto column) { return (row < 2 ? 1 - row : row) == column; });
}

TEST(Matrix, DoesArithmeticAcrossShapes) {
  const Matrix24 wide(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(wide.Multiply(wide.Transpose()), Matrix22(30, 70, 70, 174));
  EXPECT_EQ(wide.Multiply(Matrix41(1, 0, -1, 2)), Matrix21(6, 14));
  EXPECT_EQ(ToString(Matrix22(1, 2, 3, 4).Scale(2).Minus(Matrix22::Diagonal(0.5, 1)).Plus(Matrix22::Identity())),
            "[2.5, 4]\n[6, 8]");
  EXPECT_TRUE(Matrix21().Plus({}).IsValid());
}

TEST(Matrix, InvertsEverySquareShape) {
  ExpectInverts<2>();
  ExpectInverts<3>();
  ExpectInverts<4>();
  ExpectInverts<6>();
  EXPECT_EQ(FirstRowsSwapped<4>().Inverse(), FirstRowsSwapped<4>());
  EXPECT_FALSE(FirstRowsSwapped<6>().Inverse().IsValid());
  EXPECT_TRUE(Matrix44::Diagonal(1, NAN, 1, 1).Inverse().IsValid());
  EXPECT_FALSE(Matrix66::Diagonal(1, NAN, 1, 1, 1, 1).Inverse().IsValid());
  // The determinant would be 1e360, beyond a double, so the inverse can't rest on it.
  EXPECT_EQ(Matrix66::Identity().Scale(1e60).Inverse()(5, 5), 1 / 1e60);
}

TEST(Matrix, ComparesByItsShapesRule) {
  EXPECT_EQ(Matrix44(), Matrix44::Zero());
  EXPECT_NE(Matrix33(), Matrix33::Zero());
  EXPECT_EQ(Matrix21(NAN, 0.0), Matrix21(NAN, -0.0));
  EXPECT_NE(Matrix21(0, 1e-10), Matrix21::Zero());
  // This shape has a tolerance between 1e-10 and 1e-8, where Matrix21 tells 1e-10 from zero.
  EXPECT_EQ(Matrix66::Identity().Scale(1e-10), Matrix66::Zero());
  EXPECT_NE(Matrix66::Identity().Scale(1e-8), Matrix66::Zero());
}

}  // namespace
}  // namespace Corvendale
