// The game control's side of dialogs: starting and ending the dialog panel and the
// cursor that goes with it.

#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/Dialog.h"

TQuistralenObject TGameControl::GetDialog() const { return m_Dialog->GetDialog(); }

void TGameControl::StartDialog(const TQuistralenObject& dialog)
{
    if (m_Dialog->IsRunning())
        return;
    const TQuistralenObject character =
        m_CurrentCharacter ? m_CurrentCharacter->GetDataObject() : TQuistralenObject();
    const TQuistralenObject cursor = character.GetLink(kFieldCharacterDialogCursor);
    if (cursor.IsValid()) {
        // A link can lead to an object of another table, and its bare object id would then pick an
        // unrelated cursor. Such a link is only logged; the dialog still starts, with the cursor
        // unchanged.
        if (cursor.GetKey().tableId != eTableCursors) {
            LogWarning("The dialog cursor of character '%s' (id: %d) is '%s', which is not a cursor",
                character.GetName().c_str(), character.GetKey().objectId, cursor.GetName().c_str());
        } else if (TCursorControl* cursorControl = GetCursorControl()) {
            cursorControl->SetCursorKeepState(cursor.GetKey().objectId, true);
        }
    }
    m_Dialog->SetDialog(dialog);
    // The lines can be asked for only after the panel has taken the dialog, so this check follows
    // SetDialog. EndDialog also replaces the dialog cursor set above.
    if (m_Dialog->IsRunning() && m_Dialog->GetLineTexts().empty()) {
        LogWarning("Dialog '%s' (id: %d) has no line to choose from and ends", dialog.GetName().c_str(),
            dialog.GetKey().objectId);
        EndDialog();
    }
}

void TGameControl::EndDialog()
{
    m_Dialog->Clear();
    const TQuistralenObject command = GetGameObject().GetLink(kFieldGameSelectedCommand);
    TCursorControl* cursor = GetCursorControl();
    // Without a selected command the cursor stays as the dialog left it, since there is no command
    // whose cursor could be put back.
    if (command.IsValid() && cursor)
        cursor->SetCursor(false, command.GetKey().objectId, false);
}
