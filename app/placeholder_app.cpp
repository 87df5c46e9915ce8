namespace placeholder_app {}
