/*
 * Turns actions off just around the base layout, so the caller's setting holds again afterwards.
 */
#include "extensions/today/ListRowView.h"

#include "platform/appkit/Transaction.h"

namespace ampora {

void ListRowView::layout()
{
    const bool actionsWereDisabled = platform::Transaction::disableActions();
    platform::Transaction::setDisableActions(true);
    View::layout();
    platform::Transaction::setDisableActions(actionsWereDisabled);
}

}
