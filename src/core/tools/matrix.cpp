/*
 * Inverts small square matrices by cofactors and larger ones by Gauss-Jordan elimination. Both
 * ways compute the determinant first and give back the default, invalid matrix when it is 0. The
 * member template is defined here, so other sources can link only the sizes instantiated at the
 * end.
 */
#include "core/tools/matrix.h"

namespace Corvendale {
namespace {

constexpr std::size_t kLargestForCofactors = 4;

// Declared ahead because it and `Cofactor` call each other, one size smaller each time, down to
// 1x1.
template <std::size_t N>
double Determinant(const Matrix<N, N>& matrix);

template <std::size_t N>
double Cofactor(const Matrix<N, N>& matrix, std::size_t withoutRow, std::size_t withoutColumn) {
  const double minor = Determinant(Matrix<N - 1, N - 1>::Generate([&](std::size_t row, std::size_t column) {
    // Steps over the left-out row and column: without row 1, rows 0, 1, 2 of the minor read rows
    // 0, 2, 3.
    return matrix(row < withoutRow ? row : row + 1, column < withoutColumn ? column : column + 1);
  }));
  return (withoutRow + withoutColumn) % 2 == 0 ? minor : -minor;
}

template <std::size_t N>
double Determinant(const Matrix<N, N>& matrix) {
  if constexpr (N == 1) {
    return matrix(0, 0);
  } else {
    double sum = 0;
    for (std::size_t column = 0; column < N; ++column) sum += matrix(0, column) * Cofactor(matrix, 0, column);
    return sum;
  }
}

template <std::size_t N>
Matrix<N, N> InvertByCofactors(const Matrix<N, N>& matrix) {
  const double determinant = Determinant(matrix);
  if (determinant == 0) return {};
  const double reciprocal = 1 / determinant;
  // Row and column are swapped on purpose, as the inverse uses the transposed cofactors. For [1,
  // 2], [3, 4] the determinant is -2, and element (0, 1) is Cofactor(1, 0) = -2 times -0.5, so 1.
  return Matrix<N, N>::Generate([&](auto row, auto column) { return Cofactor(matrix, column, row) * reciprocal; });
}

// The determinant by LU factorisation. A zero pivot makes it 0 or NaN.
template <std::size_t N>
double PivotProduct(const Matrix<N, N>& matrix) {
  // A copy, which the elimination overwrites.
  auto rows = matrix.AsArray();
  double product = 1;
  for (std::size_t k = 0; k < N; ++k) {
    product *= rows[k][k];
    for (std::size_t row = k + 1; row < N; ++row) {
      const double factor = rows[row][k] / rows[k][k];
      for (std::size_t column = k + 1; column < N; ++column) rows[row][column] -= factor * rows[k][column];
    }
  }
  return product;
}

template <std::size_t N>
Matrix<N, N> InvertByElimination(const Matrix<N, N>& matrix) {
  const double determinant = PivotProduct(matrix);
  // The elimination below divides by the same pivots, rounding aside, so this also turns away a
  // matrix with a zero pivot.
  if (determinant == 0 || std::isnan(determinant)) return {};
  const auto withIdentity = [&](std::size_t row, std::size_t column) {
    // The right half starts as the identity: with N = 6, row 2 has its 1 in column 8.
    return column < N ? matrix(row, column) : static_cast<double>(column - N == row);
  };
  auto rows = Matrix<N, 2 * N>::Generate(withIdentity).AsArray();
  for (std::size_t k = 0; k < N; ++k) {
    const double reciprocal = 1 / rows[k][k];
    for (double& element : rows[k]) element *= reciprocal;
    for (std::size_t row = 0; row < N; ++row) {
      if (row == k) continue;
      // Copied first, since the loop sets this very element to 0.
      const double factor = rows[row][k];
      for (std::size_t column = 0; column < 2 * N; ++column) rows[row][column] -= factor * rows[k][column];
    }
  }
  return Matrix<N, N>::Generate([&](auto row, auto column) { return rows[row][N + column]; });
}

}  // namespace

template <std::size_t Rows, std::size_t Columns>
Matrix<Rows, Columns> Matrix<Rows, Columns>::Inverse() const {
  if constexpr (Rows <= kLargestForCofactors) {
    return InvertByCofactors(*this);
  } else {
    return InvertByElimination(*this);
  }
}

template Matrix22 Matrix<2, 2>::Inverse() const;
template Matrix33 Matrix<3, 3>::Inverse() const;
template Matrix44 Matrix<4, 4>::Inverse() const;
template Matrix66 Matrix<6, 6>::Inverse() const;

}  // namespace Corvendale
