namespace placeholder_dialogs {}
