namespace placeholder_grid {}
