#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <string>

#include "core/records/record.h"
#include "core/tools/numbers.h"

namespace Corvendale {

// A small matrix of doubles, held by value. Nothing here fails or allocates: a default matrix, and the inverse of a
// singular one, are all zeros and not valid; every other is valid, whatever it was computed from.
template <std::size_t Rows, std::size_t Columns>
class Matrix {
 public:
  using Array = std::array<std::array<double, Columns>, Rows>;

  Matrix() = default;
  // Row by row.
  constexpr Matrix(double first, double second, std::convertible_to<double> auto... rest) : valid(true) {
    static_assert(2 + sizeof...(rest) == Rows * Columns);
    const std::array<double, Rows * Columns> given{first, second, static_cast<double>(rest)...};
    for (std::size_t i = 0; i < given.size(); ++i) elements[i / Columns][i % Columns] = given[i];
  }

  // Element by element from `element(row, column)`, counting from 0.
  static constexpr Matrix Generate(const auto& element) {
    Matrix result;
    for (std::size_t row = 0; row < Rows; ++row) {
      for (std::size_t column = 0; column < Columns; ++column) result.elements[row][column] = element(row, column);
    }
    result.valid = true;
    return result;
  }

  static constexpr Matrix Zero() {
    return Generate([](auto, auto) { return 0.0; });
  }
  static constexpr Matrix Identity() {
    return Generate([](auto row, auto column) { return row == column ? 1.0 : 0.0; });
  }
  static constexpr Matrix Diagonal(std::convertible_to<double> auto... values) {
    static_assert(sizeof...(values) == Rows && Rows == Columns);
    const std::array diagonal{static_cast<double>(values)...};
    return Generate([&](auto row, auto column) { return row == column ? diagonal[row] : 0.0; });
  }

  // Counting from 0; a column vector needs only its row.
  constexpr double operator()(std::size_t row, std::size_t column = 0) const { return elements[row][column]; }
  constexpr const Array& AsArray() const { return elements; }
  constexpr bool IsValid() const { return valid; }

  bool IsFinite() const {
    return Every([&](auto row, auto column) { return std::isfinite(elements[row][column]); });
  }

  constexpr Matrix Plus(const Matrix& other) const {
    return Generate([&](auto row, auto column) { return elements[row][column] + other(row, column); });
  }
  constexpr Matrix Minus(const Matrix& other) const {
    return Generate([&](auto row, auto column) { return elements[row][column] - other(row, column); });
  }
  constexpr Matrix Scale(double factor) const {
    return Generate([&](auto row, auto column) { return elements[row][column] * factor; });
  }
  constexpr Matrix<Columns, Rows> Transpose() const {
    return Matrix<Columns, Rows>::Generate([&](auto row, auto column) { return elements[column][row]; });
  }

  template <std::size_t OtherColumns>
  constexpr Matrix<Rows, OtherColumns> Multiply(const Matrix<Columns, OtherColumns>& other) const {
    return Matrix<Rows, OtherColumns>::Generate([&](auto row, auto column) {
      double sum = elements[row][0] * other(0, column);
      for (std::size_t k = 1; k < Columns; ++k) sum += elements[row][k] * other(k, column);
      return sum;
    });
  }

  // For the square aliases below. Singular means a determinant of exactly 0. A 6x6 matrix is inverted without row
  // exchanges, so one that needs them counts as singular too, as does one that holds a NaN.
  Matrix Inverse() const;

  // Exact, with NaN equal to NaN; but 6x6 matrices compare within 1e-9. Validity counts only if a side is 3 long.
  bool operator==(const Matrix& other) const {
    if ((Rows == 3 || Columns == 3) && valid != other.valid) return false;
    return Every([&](auto row, auto column) {
      const double a = elements[row][column];
      const double b = other(row, column);
      return Rows == 6 && Columns == 6 ? EqEps(a, b) : a == b || (std::isnan(a) && std::isnan(b));
    });
  }

  // One line for each row: [1, 2]
  friend void AppendText(std::string& text, const Matrix& matrix) {
    for (std::size_t row = 0; row < Rows; ++row) {
      if (row > 0) text += '\n';
      AppendValue(text, matrix.elements[row]);
    }
  }

 private:
  static bool Every(const auto& holds) {
    for (std::size_t i = 0; i < Rows * Columns; ++i) {
      if (!holds(i / Columns, i % Columns)) return false;
    }
    return true;
  }

  Array elements{};
  bool valid = false;
};

using Matrix21 = Matrix<2, 1>;
using Matrix22 = Matrix<2, 2>;
using Matrix24 = Matrix<2, 4>;
using Matrix31 = Matrix<3, 1>;
using Matrix33 = Matrix<3, 3>;
using Matrix36 = Matrix<3, 6>;
using Matrix41 = Matrix<4, 1>;
using Matrix42 = Matrix<4, 2>;
using Matrix44 = Matrix<4, 4>;
using Matrix61 = Matrix<6, 1>;
using Matrix63 = Matrix<6, 3>;
using Matrix66 = Matrix<6, 6>;

}  // namespace Corvendale
