/*
 * Ties role names to member-function pointers of the store, so code that walks the hire table can
 * read or write a hire without a branch per role. SaveLevel looks up each pending hire here and
 * calls the writer on its own store.
 */
#pragma once
// Where the store keeps the person hired for each role of the cast tables.
#include <array>
#include <string>
#include <string_view>

#include "save/saved_data.hpp"
#include "story/cast_tables.hpp"

namespace Orvanel::Story::ViewController::MainVC {

struct SavedRole {
  std::u16string_view role;
  std::u16string (JSON::SavedData::*read)() const;
  void (JSON::SavedData::*write)(std::u16string_view);
};

// Getter and setter share a name; the pointer types in SavedRole pick the overload.
inline const std::array<SavedRole, 5> SavedRoles{{
    {u"designer", &JSON::SavedData::Designer, &JSON::SavedData::Designer},
    {u"product", &JSON::SavedData::Product, &JSON::SavedData::Product},
    {u"assistant", &JSON::SavedData::Assistant, &JSON::SavedData::Assistant},
    {u"lawyer", &JSON::SavedData::Lawyer, &JSON::SavedData::Lawyer},
    {u"developer", &JSON::SavedData::Developer, &JSON::SavedData::Developer},
}};

// Null for a role not listed above; SaveLevel then skips that hire.
inline const SavedRole* SavedRoleOf(const Cast::RoleHires& role) {
  for (const SavedRole& saved : SavedRoles) {
    if (saved.role == role.role) {
      return &saved;
    }
  }
  return nullptr;
}

} // namespace Orvanel::Story::ViewController::MainVC
