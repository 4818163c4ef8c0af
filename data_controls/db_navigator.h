#pragma once

#include <QHash>
#include <QWidget>
#include <functional>

class QToolButton;

namespace clinora {

class DataSource;

enum class NavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel };

/// Buttons that give the record commands to a data source's dataset; windows often keep it
/// hidden and press its buttons from their own.
class DBNavigator : public QWidget {
    Q_OBJECT

public:
    DBNavigator(DataSource *source, const QList<NavigateButton> &visibleButtons,
                QWidget *parent = nullptr);

    /// Whether delete first asks "Delete record?" (on by default).
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    /// Runs after each command with the button pressed.
    void setOnClick(std::function<void(NavigateButton)> callback)
    {
        m_onClick = std::move(callback);
    }

    /// Gives the command of a button. Does nothing on a closed dataset; errors are raised.
    void btnClick(NavigateButton button);
    QToolButton *button(NavigateButton which) const { return m_buttons.value(which); }

private:
    void command(NavigateButton button);

    DataSource *m_source;
    QHash<NavigateButton, QToolButton *> m_buttons;
    bool m_confirmDelete = true;
    std::function<void(NavigateButton)> m_onClick;
};

} // namespace clinora
