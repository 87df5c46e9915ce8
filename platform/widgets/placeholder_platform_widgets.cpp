namespace placeholder_platform_widgets {}
