/*
 * Fills a crystal's operator matrices and texts from the space-group table and converts single
 * operators between the two forms. Results are built in local copies and assigned at the end, so a
 * failure leaves the caller's operators as they were. AssembleSpacegroup passes its operators
 * through EncodeSymopText, which keeps matrix and text in step.
 */
#include "builder/SpaceGroupCoding.h"

#include "builder/TBuilderState.h"
#include "crystal/SpaceGroup.h"
#include "crystal/SymopText.h"

namespace qrvs::builder {

bool AssembleSpacegroup(const TBuilderState& state, Xtal& crystal, int number) {
  if (number < 1 || number > kNumSpaceGroups) {
    state.PutMessage("There is no space group " + std::to_string(number) + " (1 to 230)");
    return false;
  }
  const auto record = GetSpaceGroupRecord(number);
  if (!record) {
    state.PutMessage("Unable to load the SpaceGroups");
    return false;
  }
  std::string error;
  const auto group = CloseSpaceGroup(record->c_str(), crystal.originChoice2, &error);
  if (!group) {
    state.PutMessage("Space group " + std::to_string(number) + ": its table record '" + *record +
                     "' is malformed: " + error);
    return false;
  }
  std::vector<GENERATOR> ops = group->operators;
  std::vector<std::string> texts(ops.size());
  // Encoding can also settle the translations in ops[i], so it has to run before ops is moved into
  // the crystal.
  for (std::size_t i = 0; i < ops.size(); ++i) EncodeSymopText(texts[i], ops[i]);
  crystal.symop = std::move(ops);
  crystal.symopText = std::move(texts);
  return true;
}

bool EncodeSymopText(std::string& text, GENERATOR& op) {
  GENERATOR settled = op;
  std::string written = EncodeGeneralSymop(&settled);
  if (written.size() > kMaxSymopTextLength) {
    text.clear();
    return false;
  }
  text = std::move(written);
  op = settled;
  return true;
}

bool DecodeSymopText(const std::string& text, GENERATOR& op) {
  // Parsing goes into a local operator, so a text that breaks off halfway leaves op whole.
  GENERATOR m(1.0f);
  if (text.size() > kMaxSymopTextLength || !DecodeGeneralSymop(text.c_str(), &m)) return false;
  op = m;
  return true;
}

}  // namespace qrvs::builder
