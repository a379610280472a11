/*
 * Finds at compile time how many members an aggregate has, then hands each one to a visitor with
 * its position. MemberCount gets the number by trying longer and longer lists of TAnyMember;
 * ForEachMember uses it to pick the branch whose structured binding has that many names;
 * EmptyMembers passes in a visitor that collects the positions of hooks with no target. Nothing is
 * stored between calls, and the table is reached through a const reference. A member added to a
 * table is taken in at the next build, up to 48, past which the build stops.
 */
#pragma once
// Visits every member of a hook table (an aggregate of std::function members) without naming
// them, so that a check of the whole table keeps up with members added later.

#include <cstddef>
#include <functional>
#include <vector>

namespace qrvs::test_quorvalisx {

// Converts to any member type: counts how many initialisers the aggregate takes.
struct TAnyMember {
  // As a template, the conversion lets the compiler choose T to be the type of the member being
  // initialised, so one placeholder fits a std::function of any signature as well as a plain
  // number. It is not explicit, because aggregate initialisation accepts implicit conversions
  // only. A use in evaluated code would compile and then fail to link. A conversion cannot yield
  // an array, so an array member is not filled by one placeholder but takes one for each element.
  template <class T>
  operator T() const;  // never defined: named only where nothing is evaluated
};

// Recursion over the pack Taken, which holds one TAnyMember for each initialiser already known to
// fit; called with T alone, it begins empty. For a table of three members the lists with one, two
// and three placeholders compile and the list with four is too long, so the call that has three in
// Taken returns 3. Being consteval, the count is finished in the compiler and can steer if
// constexpr and static_assert.
template <class T, class... Taken>
consteval std::size_t MemberCount() {
  // The requires expression turns a list that does not compile into false instead of an error. The
  // test has to be if constexpr: with a plain if the recursive call would be instantiated even
  // after the list had grown too long, and the recursion would have no end. The first list that
  // fails ends the count, so each shorter list must be valid as well. Members left without an
  // initialiser are initialised from empty braces, which a reference cannot be: a hook followed by
  // a reference member fails at the first attempt and counts as 0.
  if constexpr (requires { T{Taken{}..., TAnyMember{}}; })
    return MemberCount<T, Taken..., TAnyMember>();
  else
    return sizeof...(Taken);
}

// Calls visit(member, index) for each member in order; tables of up to 48 members.
template <class T, class Visit>
void ForEachMember(const T& table, Visit&& visit) {
  // This is the number of initialisers, which equals the number of names a binding needs only
  // while each member takes one initialiser. A base class takes an initialiser but no name, and an
  // array of three elements takes three initialisers but one name. With either of them the chosen
  // branch has the wrong number of names and does not compile, so a table should have neither.
  constexpr std::size_t n = MemberCount<T>();
  // Without this check a table of 49 members would match no branch below and be passed over in
  // silence, and a test built on the visit would find nothing to report. It depends on T, so it is
  // applied to each table type that is used. Raising the limit takes a new branch for each added
  // size as well as the new number here.
  static_assert(n >= 1 && n <= 48, "a hook table of 1 to 48 members");
  // One line of names and one of calls for each size.
  // clang-format off
  if constexpr (n == 0) {
  } else if constexpr (n == 1) {
    // The binding refers to the table, so f0 names the table's own member and nothing is copied.
    // The const carries over as well: a visitor sees a const std::function, which it can test or
    // call but not assign to.
    const auto& [f0] = table;
    // The visitor is called as a named object and not forwarded, since in the larger branches the
    // same object is needed again for the next member and may carry state from one call to the
    // next. The literal index is an int and converts to the type the visitor declares. Whatever
    // the visitor returns is dropped, so a return value cannot end the walk early.
    visit(f0, 0);
  } else if constexpr (n == 2) {
    // A binding like this has to list as many names as the class has members, which is why there
    // is a branch for each size and not one loop. The branches that are not chosen are discarded
    // without being instantiated. For a table of two members the one-name binding above would
    // otherwise be an error.
    const auto& [f0, f1] = table;
    // Separate statements fix the order: the call for index 0 is finished before the one for index
    // 1 begins. As arguments of a single function call they could be evaluated in another order.
    // If the visitor throws, the members after that one are not visited.
    visit(f0, 0); visit(f1, 1);
  } else if constexpr (n == 3) {
    const auto& [f0, f1, f2] = table;
    // The members may differ in type, and the visitor must accept each of them. With two hooks of
    // different signatures and a number, a generic lambda is instantiated three times here, once
    // for each type, so it can decide by type at compile time what to do with a member.
    visit(f0, 0); visit(f1, 1); visit(f2, 2);
  } else if constexpr (n == 4) {
    const auto& [f0, f1, f2, f3] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3);
  } else if constexpr (n == 5) {
    const auto& [f0, f1, f2, f3, f4] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4);
  } else if constexpr (n == 6) {
    const auto& [f0, f1, f2, f3, f4, f5] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5);
  } else if constexpr (n == 7) {
    const auto& [f0, f1, f2, f3, f4, f5, f6] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6);
  } else if constexpr (n == 8) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7);
  } else if constexpr (n == 9) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8);
  } else if constexpr (n == 10) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9] = table;
    // The index repeats the number in the name, f9 with 9, and the highest index is one less than
    // the size. The compiler does not check this pairing: a wrong literal would still build and
    // report a member under another one's position. Names and literals have to be kept in step
    // when a line is edited.
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9);
  } else if constexpr (n == 11) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10);
  } else if constexpr (n == 12) {
    // The names belong to the block of their own branch, so each size can begin again at f0
    // without a clash.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11);
  } else if constexpr (n == 13) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12);
  } else if constexpr (n == 14) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13);
  } else if constexpr (n == 15) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14);
  } else if constexpr (n == 16) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15] = table;
    // A name missing from the binding stops the build, but a call missing from this line does not.
    // That member would then be skipped, and only for tables of exactly this size, so a test with
    // a smaller or larger table would not show it.
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15);
  } else if constexpr (n == 17) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16);
  } else if constexpr (n == 18) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17);
  } else if constexpr (n == 19) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18);
  } else if constexpr (n == 20) {
    // Bindings need members that can be reached from this function. An aggregate has no private or
    // protected non-static data members of its own, so this holds for any table that MemberCount
    // can count by aggregate initialisation.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19);
  } else if constexpr (n == 21) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20);
  } else if constexpr (n == 22) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21);
  } else if constexpr (n == 23) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22);
  } else if constexpr (n == 24) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23] = table;
    // The index is the place in the declaration, not a lasting identity. When a table of 23
    // members gains one it moves to this branch, and if the new member was inserted before index
    // 5, the old member 5 is now reported as 6. An index seen in a test failure has to be counted
    // off against the present declaration of the table.
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23);
  } else if constexpr (n == 25) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24);
  } else if constexpr (n == 26) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25);
  } else if constexpr (n == 27) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26);
  } else if constexpr (n == 28) {
    // Static data members and member functions take neither an initialiser nor a name, so adding
    // one to a table leaves it in the same branch with the same indices.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27);
  } else if constexpr (n == 29) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28);
  } else if constexpr (n == 30) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29);
  } else if constexpr (n == 31) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30);
  } else if constexpr (n == 32) {
    // To arrive here MemberCount has been instantiated 33 times, with 0 to 32 placeholders in its
    // pack; the last of these finds that a 33rd initialiser does not fit. The cost falls on the
    // build, and nothing of the count is left to do at run time.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31);
  } else if constexpr (n == 33) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32);
  } else if constexpr (n == 34) {
    // A member with a default value in its declaration counts like the others, because a
    // placeholder given for it takes the place of the default. What the visitor sees is the value
    // in the table passed in, not that default.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33);
  } else if constexpr (n == 35) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34);
  } else if constexpr (n == 36) {
    // The references given to the visitor last only as long as the table. A table made as a
    // temporary in the call lives until the full expression ends, so a visitor that wants to keep
    // something should keep the index or a copy, not the address of the member.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35);
  } else if constexpr (n == 37) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36);
  } else if constexpr (n == 38) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37);
  } else if constexpr (n == 39) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38);
  } else if constexpr (n == 40) {
    // A member that is itself an aggregate class counts once, because a placeholder converts to
    // the whole of it and no braces are opened up. It also takes one name, so the count and the
    // binding agree. The visitor gets it as a single object; hooks inside it are not visited on
    // their own.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39);
  } else if constexpr (n == 41) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40);
  } else if constexpr (n == 42) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41);
  } else if constexpr (n == 43) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41); visit(f42, 42);
  } else if constexpr (n == 44) {
    // The visitor is not told the name of a member. Where two members have the same type, the
    // index is what tells them apart, so a check that reports a finding has to carry the index
    // with it.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41); visit(f42, 42); visit(f43, 43);
  } else if constexpr (n == 45) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41); visit(f42, 42); visit(f43, 43); visit(f44, 44);
  } else if constexpr (n == 46) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41); visit(f42, 42); visit(f43, 43); visit(f44, 44); visit(f45, 45);
  } else if constexpr (n == 47) {
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41); visit(f42, 42); visit(f43, 43); visit(f44, 44); visit(f45, 45); visit(f46, 46);
  } else if constexpr (n == 48) {
    // The largest size the assertion lets through, with 47 as its highest index. A branch for 49
    // would follow this one and would stay out of use until the bound in the assertion was raised
    // too.
    const auto& [f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42, f43, f44, f45, f46, f47] = table;
    visit(f0, 0); visit(f1, 1); visit(f2, 2); visit(f3, 3); visit(f4, 4); visit(f5, 5); visit(f6, 6); visit(f7, 7); visit(f8, 8); visit(f9, 9); visit(f10, 10); visit(f11, 11); visit(f12, 12); visit(f13, 13); visit(f14, 14); visit(f15, 15); visit(f16, 16); visit(f17, 17); visit(f18, 18); visit(f19, 19); visit(f20, 20); visit(f21, 21); visit(f22, 22); visit(f23, 23); visit(f24, 24); visit(f25, 25); visit(f26, 26); visit(f27, 27); visit(f28, 28); visit(f29, 29); visit(f30, 30); visit(f31, 31); visit(f32, 32); visit(f33, 33); visit(f34, 34); visit(f35, 35); visit(f36, 36); visit(f37, 37); visit(f38, 38); visit(f39, 39); visit(f40, 40); visit(f41, 41); visit(f42, 42); visit(f43, 43); visit(f44, 44); visit(f45, 45); visit(f46, 46); visit(f47, 47);
  }
  // clang-format on
}

// The indices (from 0) of the table's empty std::function members (other members, such as a
// thread limit, are settings and not looked at).
template <class T>
std::vector<std::size_t> EmptyMembers(const T& table) {
  // Filled through the reference capture of the visitor below. As members are visited once each
  // and in order, the indices come out ascending and without duplicates.
  std::vector<std::size_t> empty;
  // The index runs over all members, including those that are not hooks. For a table of a filled
  // hook, a number and an empty hook, the result is the single index 2, not 1. The parameter is
  // const auto& so that one lambda serves members of different types and copies none of them.
  ForEachMember(table, [&](const auto& member, std::size_t index) {
    // Having target_type() is what marks a member as a std::function here. The choice is made for
    // each member type at compile time, and the test below is dropped for the others; without it,
    // a setting of 0 would convert to false and be reported as an empty hook. The common standard
    // libraries declare target_type() only when run-time type information is enabled, so this
    // check needs it: without it no member would match and the result would be empty for any
    // table.
    if constexpr (requires { member.target_type(); })
      if (!static_cast<bool>(member)) empty.push_back(index);
  });
  // An empty result means that no std::function member lacks a target. A table with no such member
  // gives the same answer, so the result alone does not show that any hook was looked at.
  return empty;
}

}  // namespace qrvs::test_quorvalisx
