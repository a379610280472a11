#include "numeric/NumericAllocation.h"

#include "app/UserMessages.h"

#include <new>
#include <string>

thread_local int32_t NR_ERROR = 0;

namespace numeric {

void nrerror(const char* text) {
  NR_ERROR = 1;
  PutMessage(std::string("Numerical Recipes run-time error...\n") + text);
}

}  // namespace numeric

namespace {

// Larger blocks (1 TiB) are refused at once, as for array storage.
constexpr long kMaxBytes = 1L << 40;

// The number of elements of type T in lo..hi, or −1 when the range is reversed (beyond empty) or
// too large.
template <typename T>
long RangeCount(long lo, long hi) {
  long span;
  if (__builtin_sub_overflow(hi, lo, &span) || span < -1 || span >= kMaxBytes / static_cast<long>(sizeof(T)))
    return -1;
  return span + 1;
}

// The product of two counts, or −1 when either is −1 or the product is too large for T.
template <typename T>
long CountProduct(long a, long b) {
  if (a < 0 || b < 0 || (a > 0 && b >= kMaxBytes / static_cast<long>(sizeof(T)) / a)) return -1;
  return a * b;
}

// A block of n elements (one at least, so that an empty range still has an address), or null.
template <typename T>
T* NewBlock(long n) {
  return n < 0 ? nullptr : new (std::nothrow) T[n > 0 ? n : 1];
}

template <typename T>
T* Vector(long nl, long nh, const char* failure) {
  T* block = NewBlock<T>(RangeCount<T>(nl, nh));
  if (block == nullptr) {
    numeric::nrerror(failure);
    return nullptr;
  }
  return block - nl;
}

// Not inlined: with a constant lower index at the call site GCC's heap-object check takes the
// offset release for one of an interior pointer.
template <typename T>
[[gnu::noinline]] void FreeVector(T* v, long nl) {
  if (v != nullptr) delete[] (v + nl);
}

template <typename T>
T** Matrix(long nrl, long nrh, long ncl, long nch) {
  const long rows = RangeCount<T*>(nrl, nrh), columns = RangeCount<T>(ncl, nch);
  T** table = NewBlock<T*>(columns < 0 ? -1 : rows);
  if (table == nullptr) {
    numeric::nrerror("allocation failure 1 in matrix()");
    return nullptr;
  }
  T* block = NewBlock<T>(CountProduct<T>(rows, columns));
  if (block == nullptr) {
    delete[] table;
    numeric::nrerror("allocation failure 2 in matrix()");
    return nullptr;
  }
  table -= nrl;
  table[nrl] = block - ncl;  // also for no rows, so that the release finds the block
  for (long i = 1; i < rows; ++i) table[nrl + i] = table[nrl + i - 1] + columns;
  return table;
}

template <typename T>
[[gnu::noinline]] void FreeMatrix(T** m, long nrl, long ncl) {
  if (m == nullptr) return;
  delete[] (m[nrl] + ncl);
  delete[] (m + nrl);
}

// Row pointers rows long, indexed from nrl, row i starting at first + i × step.
float** RowPointers(long nrl, long rows, float* first, long step, const char* failure) {
  float** table = NewBlock<float*>(rows);
  if (table == nullptr) {
    numeric::nrerror(failure);
    return nullptr;
  }
  for (long i = 0; i < rows; ++i) table[i] = first + i * step;
  return table - nrl;
}

}  // namespace

namespace numeric {

float* vector(long nl, long nh) { return Vector<float>(nl, nh, "allocation failure in vector()"); }
int* ivector(long nl, long nh) { return Vector<int>(nl, nh, "allocation failure in ivector()"); }
unsigned char* cvector(long nl, long nh) { return Vector<unsigned char>(nl, nh, "allocation failure in cvector()"); }
unsigned long* lvector(long nl, long nh) { return Vector<unsigned long>(nl, nh, "allocation failure in lvector()"); }
double* dvector(long nl, long nh) { return Vector<double>(nl, nh, "allocation failure in dvector()"); }
void free_vector(float* v, long nl, long) { FreeVector(v, nl); }
void free_ivector(int* v, long nl, long) { FreeVector(v, nl); }
void free_cvector(unsigned char* v, long nl, long) { FreeVector(v, nl); }
void free_lvector(unsigned long* v, long nl, long) { FreeVector(v, nl); }
void free_dvector(double* v, long nl, long) { FreeVector(v, nl); }

float** matrix(long nrl, long nrh, long ncl, long nch) { return Matrix<float>(nrl, nrh, ncl, nch); }
double** dmatrix(long nrl, long nrh, long ncl, long nch) { return Matrix<double>(nrl, nrh, ncl, nch); }
int** imatrix(long nrl, long nrh, long ncl, long nch) { return Matrix<int>(nrl, nrh, ncl, nch); }
void free_matrix(float** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
void free_dmatrix(double** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }
void free_imatrix(int** m, long nrl, long, long ncl, long) { FreeMatrix(m, nrl, ncl); }

float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long, long newrl, long newcl) {
  const long rows = RangeCount<float*>(oldrl, oldrh);
  float** table = NewBlock<float*>(rows);
  if (table == nullptr) {
    nrerror("allocation failure in submatrix()");
    return nullptr;
  }
  for (long i = 0; i < rows; ++i) table[i] = a[oldrl + i] + oldcl - newcl;
  return table - newrl;
}

void free_submatrix(float** b, long nrl, long, long, long) { FreeVector(b, nrl); }

float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch) {
  const long columns = RangeCount<float>(ncl, nch);
  return RowPointers(nrl, columns < 0 ? -1 : RangeCount<float*>(nrl, nrh), a - ncl, columns,
                     "allocation failure in convert_matrix()");
}

void free_convert_matrix(float** b, long nrl, long, long, long) { FreeVector(b, nrl); }

float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh) {
  const long rows = RangeCount<float**>(nrl, nrh), columns = RangeCount<float*>(ncl, nch);
  const long depth = RangeCount<float>(ndl, ndh);
  float*** t = NewBlock<float**>(columns < 0 || depth < 0 ? -1 : rows);
  if (t == nullptr) {
    nrerror("allocation failure 1 in f3tensor()");
    return nullptr;
  }
  float** pointers = NewBlock<float*>(CountProduct<float*>(rows, columns));
  if (pointers == nullptr) {
    delete[] t;
    nrerror("allocation failure 2 in f3tensor()");
    return nullptr;
  }
  float* block = NewBlock<float>(CountProduct<float>(CountProduct<float>(rows, columns), depth));
  if (block == nullptr) {
    delete[] pointers;
    delete[] t;
    nrerror("allocation failure 3 in f3tensor()");
    return nullptr;
  }
  // Every level keeps its first pointer even when a range is empty, so that the release finds
  // the blocks.
  pointers[0] = block - ndl;
  for (long n = 1; n < rows * columns; ++n) pointers[n] = pointers[n - 1] + depth;
  for (long i = 0; i < rows || i == 0; ++i) t[i] = pointers + i * columns - ncl;
  return t - nrl;
}

void free_f3tensor(float*** t, long nrl, long, long ncl, long, long ndl, long) {
  if (t == nullptr) return;
  delete[] (t[nrl][ncl] + ndl);
  delete[] (t[nrl] + ncl);
  delete[] (t + nrl);
}

}  // namespace numeric
