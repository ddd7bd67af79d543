// The console's window form: the frame's layouts, the workspace strip, the
// robots column; the pages join inner_h_layout_2 as they are built.

#include "console/ui_connectdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui::ConnectDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ConnectDialog"));
    dialog->resize(993, 568);
    dialog->setStyleSheet(QStringLiteral("background-color: #202225"));

    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    top_h_layout = new QHBoxLayout();
    top_h_layout->setObjectName(QStringLiteral("top_h_layout"));
    gridLayout->addLayout(top_h_layout, 0, 0, 1, 3);

    left_v_layout = new QVBoxLayout();
    left_v_layout->setObjectName(QStringLiteral("left_v_layout"));
    gridLayout->addLayout(left_v_layout, 1, 0, 1, 1);

    right_v_layout = new QVBoxLayout();
    right_v_layout->setObjectName(QStringLiteral("right_v_layout"));
    gridLayout->addLayout(right_v_layout, 1, 2, 1, 1);

    bottom_h_layout = new QHBoxLayout();
    bottom_h_layout->setObjectName(QStringLiteral("bottom_h_layout"));
    gridLayout->addLayout(bottom_h_layout, 2, 0, 1, 3);

    v_layout = new QVBoxLayout();
    v_layout->setObjectName(QStringLiteral("v_layout"));
    v_layout->setSpacing(0);
    v_layout->setSizeConstraint(QLayout::SetMaximumSize);

    inner_h_layout_2 = new QHBoxLayout();
    inner_h_layout_2->setObjectName(QStringLiteral("inner_h_layout_2"));
    inner_h_layout_2->setSpacing(0);

    // 1. The workspace strip.
    scrollWidget = new QWidget(dialog);
    scrollWidget->setObjectName(QStringLiteral("scrollWidget"));
    scrollWidget->setMinimumSize(QSize(0, 0));
    scrollWidget->setMaximumSize(QSize(72, 16777215));
    QFont antialiased;
    antialiased.setStyleStrategy(QFont::PreferAntialias);
    scrollWidget->setFont(antialiased);
    scrollWidget->setStyleSheet(QStringLiteral("border: 0;"));
    gridLayout_6 = new QGridLayout(scrollWidget);
    gridLayout_6->setObjectName(QStringLiteral("gridLayout_6"));
    gridLayout_6->setContentsMargins(0, 0, 0, 0);

    scrollArea_2 = new QScrollArea(scrollWidget);
    scrollArea_2->setObjectName(QStringLiteral("scrollArea_2"));
    scrollArea_2->setStyleSheet(QStringLiteral("background-color: #202225;"));
    scrollArea_2->setLineWidth(0);
    scrollArea_2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_2->setWidgetResizable(true);
    scrollArea_2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollAreaWidgetContents_2 = new QWidget();
    scrollAreaWidgetContents_2->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    scrollAreaWidgetContents_2->setGeometry(QRect(0, 0, 72, 548));
    scrollAreaWidgetContents_2->setMinimumSize(QSize(72, 0));
    scrollAreaWidgetContents_2->setStyleSheet(QString());
    scrollArea_2->setWidget(scrollAreaWidgetContents_2);
    gridLayout_7 = new QGridLayout(scrollAreaWidgetContents_2);
    gridLayout_7->setObjectName(QStringLiteral("gridLayout_7"));
    gridLayout_7->setSpacing(0);
    gridLayout_7->setContentsMargins(0, 8, 0, 8);
    scroll_v_layout = new QVBoxLayout();
    scroll_v_layout->setObjectName(QStringLiteral("scroll_v_layout"));
    scroll_v_layout->setSpacing(12);
    scroll_v_layout->setContentsMargins(0, -1, 0, -1);
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    scroll_v_layout->addItem(verticalSpacer);
    versionText = new QLabel(scrollAreaWidgetContents_2);
    versionText->setObjectName(QStringLiteral("versionText"));
    QFont small;
    small.setPointSize(8);
    versionText->setFont(small);
    versionText->setTextFormat(Qt::AutoText);
    versionText->setAlignment(Qt::AlignCenter);
    versionText->setMargin(0);
    versionText->setStyleSheet(QStringLiteral("color: #777; padding: 0; margin: 0;"));
    scroll_v_layout->addWidget(versionText);
    gridLayout_7->addLayout(scroll_v_layout, 0, 0, 1, 1);
    gridLayout_6->addWidget(scrollArea_2, 0, 0, 1, 1);
    inner_h_layout_2->addWidget(scrollWidget);

    // 2. The robots column.
    tabBarWidget = new QWidget(dialog);
    tabBarWidget->setObjectName(QStringLiteral("tabBarWidget"));
    tabBarWidget->setMinimumSize(QSize(240, 0));
    tabBarWidget->setMaximumSize(QSize(240, 16777215));
    tabBarWidget->setStyleSheet(QStringLiteral("background-color: #32353b;"));
    gridLayout_2 = new QGridLayout(tabBarWidget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(tabBarWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea{border: 0; background-color: #202225;}"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollAreaWidgetContents_4 = new QWidget();
    scrollAreaWidgetContents_4->setObjectName(QStringLiteral("scrollAreaWidgetContents_4"));
    scrollAreaWidgetContents_4->setGeometry(QRect(0, 0, 240, 548));
    scrollArea->setWidget(scrollAreaWidgetContents_4);
    gridLayout_3 = new QGridLayout(scrollAreaWidgetContents_4);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    ws_v_layout = new QVBoxLayout();
    ws_v_layout->setObjectName(QStringLiteral("ws_v_layout"));
    ws_v_layout->setSpacing(24);
    btn_workspace_name = new QPushButton(scrollAreaWidgetContents_4);
    btn_workspace_name->setObjectName(QStringLiteral("btn_workspace_name"));
    btn_workspace_name->setMinimumSize(QSize(0, 24));
    QFont bold;
    bold.setBold(true);
    btn_workspace_name->setFont(bold);
    btn_workspace_name->setStyleSheet(QStringLiteral(
        "color: #fff;\nfont-weight: bold;\nfont-size: 14px;\nborder-bottom: 1px solid #325170;\n"
        "text-align: left;\npadding: 12px 18px;\nborder: 0;\noutline: 0;"));
    ws_v_layout->addWidget(btn_workspace_name);
    gridLayout_3->addLayout(ws_v_layout, 0, 0, 1, 1);
    gridLayout_2->addWidget(scrollArea, 0, 0, 1, 1);
    inner_h_layout_2->addWidget(tabBarWidget);

    // 3. The page on display. A page's own size (its logo, its form) may be more
    // than a small or highly scaled screen has: then it scrolls, and the window
    // still fits on the screen and maximises to it.
    pageArea = new QScrollArea(dialog);
    pageArea->setObjectName(QStringLiteral("pageArea"));
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setFocusPolicy(Qt::NoFocus);
    pageArea->setWidgetResizable(true);
    pageHost = new QWidget();
    pageHost->setObjectName(QStringLiteral("pageHost"));
    page_h_layout = new QHBoxLayout(pageHost);
    page_h_layout->setObjectName(QStringLiteral("page_h_layout"));
    page_h_layout->setSpacing(0);
    page_h_layout->setContentsMargins(0, 0, 0, 0);
    pageArea->setWidget(pageHost);
    inner_h_layout_2->addWidget(pageArea);

    v_layout->addLayout(inner_h_layout_2);
    gridLayout->addLayout(v_layout, 1, 1, 1, 1);

    retranslateUi(dialog);
}

void Ui::ConnectDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QStringLiteral("Carrowvane Connect"));
    versionText->setText(QString());
    btn_workspace_name->setText(QCoreApplication::translate("WorkspaceSession", "Workspace"));
}
