#include "app/AppWindows.h"

#include "app/TfrmMain.h"
#include "data/TmdData.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/TfrmStudentData.h"
#include "grid/TfrmEditTableProperties.h"
#include "grid/TfrmListActions.h"
#include "print/TDataPrint.h"

AppWindows::AppWindows(const QString& appDir, const QString& compName)
    : m_data(std::make_unique<TmdData>(appDir))
{
    // The main window connects the database and reads the list as it is made; the dialogs
    // bind to the data module after that.
    m_main = new TfrmMain(m_data.get(), compName);
    m_studentCard = new TfrmStudentData(m_data.get(), m_main);
    m_payDialog = new TfrmEditPay(m_data.get(), m_main);
    // The student grid's context menu finds its table properties editor among the window's
    // children.
    m_tableProperties = new TfrmEditTableProperties(m_main);
    m_listActions = new TfrmListActions(m_main);
    m_tableProperties->setListActions(m_listActions);
    m_dataPrint = new TDataPrint(m_main);
    m_main->setStudentCard(m_studentCard);
    m_main->setPayDialog(m_payDialog);
    m_main->setDataPrint(m_dataPrint);
}

AppWindows::~AppWindows()
{
    delete m_main;
}
