#pragma once
// How an editor window opens: on a new row (Add) or on the row selected in the list it was
// opened from (Edit). The opener passes it to the editor's constructor.

namespace vellumark {

enum class EditMode { Add, Edit };

}  // namespace vellumark
