#pragma once
// Atoms in rising order of their type number, by the program's one Shell sort
// (numeric/ShellSort.h): atoms of one type are never exchanged with each other, so QuorvalisX
// and PrismolithX put the atoms of a structure in the same order. Atom is any record with a
// `type`.

#include "numeric/ShellSort.h"

#include <vector>

template <class Atom>
void SortAtoms(Atom* atoms, long count) {
  numeric::ShellSort(atoms, count, [](const Atom& a, const Atom& b) { return a.type > b.type; });
}

template <class Atom>
void SortAtoms(std::vector<Atom>& atoms) {
  SortAtoms(atoms.data(), static_cast<long>(atoms.size()));
}
