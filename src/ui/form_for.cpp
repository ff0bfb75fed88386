/*
 * Pairs each model with its form by trying makers in a fixed order; each maker dynamic_casts the
 * model and builds its form only when the cast succeeds.
 */
#include "ui/form_for.h"

#include "ui/forms/dev_overlay_form.h"
#include "ui/forms/name_form.h"
#include "ui/forms/popup_menu_form.h"
#include "ui/forms/save_list_form.h"
#include "ui/forms/settings_form.h"

namespace kv {

namespace {

template <typename Form, typename Model>
std::unique_ptr<DialogForm> Make(FormModel& model) {
  auto* m = dynamic_cast<Model*>(&model);
  return m ? std::make_unique<Form>(*m) : nullptr;
}

}  // namespace

std::unique_ptr<DialogForm> FormFor(FormModel& model) {
  using Maker = std::unique_ptr<DialogForm> (*)(FormModel&);
  static constexpr Maker kMakers[] = {
      Make<SaveListForm, SaveListModel>,
      Make<SettingsForm, SettingsFormModel>,
      Make<NameForm, NameFormModel>,
      Make<PopupMenuForm, PopupMenu>,
      Make<DevOverlayForm, DevOverlayModel>,
  };
  // The first maker whose cast succeeds wins, so the table order decides for a model of several
  // types; when none matches the result is nullptr.
  for (Maker make : kMakers)
    if (std::unique_ptr<DialogForm> form = make(model)) return form;
  return nullptr;
}

}  // namespace kv
