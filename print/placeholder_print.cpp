namespace placeholder_print {}
