#pragma once
// Which form draws which model: the one place that pairs the engine's form
// models with the dialog layer's forms. A new form is its model (beside the
// code that owns it), its form in ui/forms/ and one line here.

#include <memory>

#include "platform/dialogs.h"
#include "ui/dialog_form.h"

namespace kv {

// The form for `model`, or nullptr for a model no form draws.
std::unique_ptr<DialogForm> FormFor(FormModel& model);

}  // namespace kv
