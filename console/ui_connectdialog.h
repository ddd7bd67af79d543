#pragma once
// The console's window form "ConnectDialog", built in code with the designer's
// object names so that the console and its tests address widgets by them.

class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace Ui {

class ConnectDialog
{
public:
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *top_h_layout = nullptr;
    QVBoxLayout *left_v_layout = nullptr;
    QVBoxLayout *right_v_layout = nullptr;
    QHBoxLayout *bottom_h_layout = nullptr;
    QVBoxLayout *v_layout = nullptr;
    QHBoxLayout *inner_h_layout_2 = nullptr;

    // Workspace strip.
    QWidget *scrollWidget = nullptr;
    QGridLayout *gridLayout_6 = nullptr;
    QScrollArea *scrollArea_2 = nullptr;
    QWidget *scrollAreaWidgetContents_2 = nullptr;
    QGridLayout *gridLayout_7 = nullptr;
    QVBoxLayout *scroll_v_layout = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    QLabel *versionText = nullptr;

    // Robots column.
    QWidget *tabBarWidget = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents_4 = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QVBoxLayout *ws_v_layout = nullptr;
    QPushButton *btn_workspace_name = nullptr;
    // The workspaces' trees join ws_v_layout below the name.

    // The page on display, beside the robots column. On a screen smaller than
    // a page it scrolls, so that the window still fits the screen.
    QScrollArea *pageArea = nullptr;
    QWidget *pageHost = nullptr;
    // The session pages join it as they are built.
    QHBoxLayout *page_h_layout = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

} // namespace Ui
