#pragma once
// The ready-made questions and number prompts of the layout file "prompts". Each shows its
// dialog modally, waits for the answer and deletes the dialog. A dialog whose layout is missing
// answers Cancel at once (and says so).

#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/ui/SaveAnswer.h"

// Yes ('ok  ') is true; No ('no  ') and Cancel are false.
bool YesNoDialog(const std::string& message);
// Save, Don't Save or Cancel.
SaveAnswer SaveDialog(const std::string& message);
bool ContinueCancelDialog(const std::string& message);
bool OkCancelDialog(const std::string& message);
// Button 1 (true) is titled firstTitle, button 2 (false) secondTitle.
bool TwoButtonDialog(const std::string& message, const std::string& secondTitle,
                     const std::string& firstTitle);

// Number prompts. The values are shown in the fields; on OK each field that reads as a number
// gives its value, and on Cancel every value comes back as it was given.
void Prompt2Floats(const std::string& prompt, float a, float b, float* outA, float* outB);
// The same, false when cancelled.
bool Prompt2FloatsOrCancel(const std::string& prompt, float a, float b, float* outA, float* outB);
void Prompt2Integers(const std::string& prompt, long a, long b, long* outA, long* outB);
float PromptFloat(const std::string& prompt, float value);
long PromptInteger(const std::string& prompt, long value);
// The number typed into the prompt's field, which shows `shown` first and takes what `field`
// describes (its item aside): OK refuses any other text as every number field does
// (RefuseNumberField) and keeps the prompt. None when cancelled, or when an empty field that
// keeps its value was accepted.
std::optional<double> PromptNumberField(const std::string& prompt, const std::string& shown, const TNumberField& field);
// The value as EncodeNumber shows it; on OK the field's number replaces it. Returns the dialog's
// result (1 OK, 0 Cancel).
short GetNumber(const std::string& prompt, float& value);
