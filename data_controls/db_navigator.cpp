/*
 * Builds a row of tool buttons from a fixed table and turns each click into a call on the data
 * source's dataset. A click runs btnClick() inside runGuarded(); btnClick() checks that the
 * dataset is open, passes the button to command() and then runs the callback. Code that calls
 * btnClick() itself takes the same path without the guard.
 */
#include "db_navigator.h"

#include "data_source.h"
#include "dataset.h"
#include "dialogs.h"
#include "guarded.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace clinora {

namespace {
struct ButtonLook {
    NavigateButton button;
    QStyle::StandardPixmap icon;
    const char16_t *hint;
};

// The order here is the order on screen. The constructor walks this table and uses the caller's
// list only to pick from it, so a list of Post, First still shows First before Post.
const ButtonLook Looks[] = {
    {NavigateButton::First, QStyle::SP_MediaSkipBackward, u"Primeiro"},
    {NavigateButton::Prior, QStyle::SP_MediaSeekBackward, u"Anterior"},
    {NavigateButton::Next, QStyle::SP_MediaSeekForward, u"Próximo"},
    {NavigateButton::Last, QStyle::SP_MediaSkipForward, u"Último"},
    {NavigateButton::Insert, QStyle::SP_FileDialogNewFolder, u"Inserir"},
    {NavigateButton::Delete, QStyle::SP_TrashIcon, u"Excluir"},
    {NavigateButton::Edit, QStyle::SP_FileDialogDetailedView, u"Editar"},
    {NavigateButton::Post, QStyle::SP_DialogApplyButton, u"Gravar"},
    {NavigateButton::Cancel, QStyle::SP_DialogCancelButton, u"Cancelar"},
};
} // namespace

DBNavigator::DBNavigator(DataSource *source, const QList<NavigateButton> &visibleButtons,
                         QWidget *parent)
    : QWidget(parent), m_source(source)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonLook &look : Looks) {
        if (!visibleButtons.contains(look.button))
            continue;
        auto *button = new QToolButton(this);
        button->setIcon(style()->standardIcon(look.icon));
        button->setToolTip(QString::fromUtf16(look.hint));
        layout->addWidget(button);
        // Only the buttons shown are entered, so button() returns null for one left out.
        m_buttons.insert(look.button, button);
        const NavigateButton which = look.button;
        connect(button, &QToolButton::clicked, this,
                [this, which] { runGuarded([this, which] { btnClick(which); }); });
    }
}

void DBNavigator::btnClick(NavigateButton button)
{
    Dataset *dataset = m_source->dataset();
    if (!dataset || !dataset->active())
        return;
    // An error raised by the command leaves from here, before the callback runs. A delete declined
    // in the dialog simply returns, so the callback runs for it too.
    command(button);
    if (m_onClick)
        m_onClick(button);
}

void DBNavigator::command(NavigateButton button)
{
    // Used without a null check: btnClick(), the only caller, has already made sure that the
    // dataset is there and open.
    Dataset *dataset = m_source->dataset();
    switch (button) {
    case NavigateButton::First:
        dataset->first();
        break;
    case NavigateButton::Prior:
        dataset->prior();
        break;
    case NavigateButton::Next:
        dataset->next();
        break;
    case NavigateButton::Last:
        dataset->last();
        break;
    case NavigateButton::Insert:
        dataset->insert();
        break;
    case NavigateButton::Delete:
        if (!m_confirmDelete || dialogs().confirmDelete())
            dataset->remove();
        break;
    case NavigateButton::Edit:
        dataset->edit();
        break;
    case NavigateButton::Post:
        dataset->post();
        break;
    case NavigateButton::Cancel:
        dataset->cancel();
        break;
    }
}

} // namespace clinora
